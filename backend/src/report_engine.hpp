#pragma once
// Revenue report aggregation with role projection and previous-period companions.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "context.hpp"

namespace lumora {

// The most rows one report answer carries, and the longest date range it covers (days, both ends
// counted). A caller who needs more narrows the query with filters or a shorter range.
inline constexpr std::int64_t kReportMaxRows = 10000;
inline constexpr int kReportMaxDays = 366;
// Per filtered dimension: how many values, and how long each may be.
inline constexpr std::size_t kFilterMaxValues = 100;
inline constexpr std::size_t kFilterMaxValueLength = 128;

struct ReportQuery {
  std::vector<std::string> group_by;
  std::vector<std::string> metrics;
  std::string from, to;
  bool compare = false;
  std::string basis = "estimated";
  std::int64_t limit = 50;
  // Dimension -> the values a row may hold in it; a dimension with no entry is not restricted.
  std::map<std::string, std::vector<std::string>> filters;
};

ReportQuery parse_report_query(const nlohmann::json& body);
// Answers rows (cut at q.limit), totals over every row before the cut, totalRows and truncated.
nlohmann::json run_report(Db& db, const Principal& p, const ReportQuery& q);
// Metrics an agent, merchant or advertiser never receives.
bool platform_only_metric(const std::string& m);
// Whether the caller receives a metric: the platform all, agents also their `agent_commission`.
bool metric_visible(const std::string& m, const Principal& p);

}  // namespace lumora
