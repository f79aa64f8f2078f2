/*
 * One depth-to-rate table feeds both the C++ lookup and a generated SQL CASE.
 */
#include "commission.hpp"

#include <array>

namespace lumora {

namespace {
constexpr std::array<double, 3> kRateByDepth = {0.03, 0.02, 0.01};
}  // namespace

double agent_commission_rate(int depth) {
  if (depth < 1 || depth > static_cast<int>(kRateByDepth.size())) return 0.0;
  return kRateByDepth[static_cast<std::size_t>(depth - 1)];
}

std::string agent_commission_rate_sql(const std::string& depth_column) {
  std::string sql = "CASE " + depth_column;
  for (std::size_t i = 0; i < kRateByDepth.size(); ++i)
    sql += " WHEN " + std::to_string(i + 1) + " THEN " + std::to_string(kRateByDepth[i]);
  return sql + " ELSE 0 END";
}

}  // namespace lumora
