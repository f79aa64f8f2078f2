#pragma once
// Revenue report aggregation with role projection and previous-period companions.
#include <string>
#include <vector>

#include "context.hpp"

namespace lumora {

struct ReportQuery {
  std::vector<std::string> group_by;
  std::vector<std::string> metrics;
  std::string from, to;
  bool compare = false;
  std::string basis = "estimated";
  std::int64_t limit = 50;
};

ReportQuery parse_report_query(const nlohmann::json& body);
nlohmann::json run_report(Db& db, const Principal& p, const ReportQuery& q);
// Metrics an agent, merchant or advertiser never receives.
bool platform_only_metric(const std::string& m);
// Whether the caller receives a metric: the platform all, agents also their `agent_commission`.
bool metric_visible(const std::string& m, const Principal& p);

}  // namespace lumora
