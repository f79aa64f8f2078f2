#include "alert_rules.hpp"

#include <cmath>

namespace lumora {

std::optional<ChangeDirection> change_direction_of(const std::string& text) {
  if (text == "rise") return ChangeDirection::Rise;
  if (text == "fall") return ChangeDirection::Fall;
  return std::nullopt;
}

ChangeVerdict judge_change(double current, double previous, ChangeDirection direction, double limit_percent) {
  ChangeVerdict v;
  if (previous == 0 || !std::isfinite(previous) || !std::isfinite(current)) return v;
  // Against the size of the previous figure, so a margin going from -10 to -20 reads as a fall.
  const double percent = (current - previous) / std::fabs(previous) * 100.0;
  // Figures arrive rounded to six decimals; a change that equals the limit up to that noise is not "more than" it.
  const double moved = direction == ChangeDirection::Rise ? percent : -percent;
  v.percent = percent;
  v.fires = moved - limit_percent > 1e-9;
  return v;
}

}  // namespace lumora
