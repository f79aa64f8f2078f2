#pragma once
// Agent commission: an agent earns a share of the gross revenue of every merchant below it,
// by how many levels down the merchant sits. Settlement lines and the report's
// `agent_commission` metric both use this one table.
#include <string>

namespace lumora {

// Share for a merchant `depth` levels below the agent (1 = directly below); 0 beyond the table.
double agent_commission_rate(int depth);
// The same table as an SQL expression over an integer depth column (fixed text, no outside input).
std::string agent_commission_rate_sql(const std::string& depth_column);

}  // namespace lumora
