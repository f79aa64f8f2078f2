#pragma once
// Judging an alert rule that watches a metric's change against the window before it.
#include <optional>
#include <string>

namespace lumora {

enum class ChangeDirection { Rise, Fall };

// "rise" or "fall"; nothing for any other text.
std::optional<ChangeDirection> change_direction_of(const std::string& text);

struct ChangeVerdict {
  // The change from the previous window in percent of it (negative for a fall); nothing when the
  // previous window is zero, where no percentage means anything.
  std::optional<double> percent;
  bool fires = false;
};

// A rule fires when the metric moved in its direction by strictly more than `limit_percent`.
// Days without figures have been counted as zero in both sums already; a rise from a zero window
// never fires, since any figure at all would be an "infinite" rise and the rule would fire on
// every new app's first day.
ChangeVerdict judge_change(double current, double previous, ChangeDirection direction, double limit_percent);

}  // namespace lumora
