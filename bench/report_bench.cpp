// Report query timings: the platform's 100-day report grouped by date x network x ad_unit, first
// on the seeded demo database, then on a scratch database grown step by step to a million fact
// rows, to show how the time grows with the data. Each figure is the median of a few runs of the
// whole query (aggregation, sorting, the cut at the row cap and writing the answer as JSON).
// Nothing is asserted. Prints JSON lines; scripts/bench prints them as a table.
//   report-bench <scratch directory>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "report_engine.hpp"
#include "schema.hpp"
#include "seed.hpp"
#include "time_money.hpp"

using Clock = std::chrono::steady_clock;
using namespace lumora;

namespace {

const std::string kToday = "2026-06-01";

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

Principal platform() {
  Principal p;
  p.user_id = "usr_platform_admin";
  p.org_id = "ent_platform";
  p.role = "platform";
  return p;
}

ReportQuery hundred_days() {
  ReportQuery q;
  q.group_by = {"date", "network", "ad_unit"};
  q.metrics = {"fee_received", "gross_revenue", "quantity_request", "quantity_show", "cpm", "rate_fill"};
  q.to = add_days(kToday, -1);
  q.from = add_days(q.to, -99);
  q.limit = kReportMaxRows;
  return q;
}

// Runs the query `runs` times and prints the median with the answer's size.
void measure(Db& db, const std::string& name, int runs) {
  ReportQuery q = hundred_days();
  std::vector<double> times;
  std::int64_t total_rows = 0;
  std::size_t bytes = 0;
  bool truncated = false;
  for (int i = 0; i < runs; ++i) {
    auto t = Clock::now();
    auto answer = run_report(db, platform(), q);
    bytes = answer.dump().size();
    times.push_back(ms_since(t));
    total_rows = answer["totalRows"].get<std::int64_t>();
    truncated = answer["truncated"].get<bool>();
  }
  std::sort(times.begin(), times.end());
  std::int64_t facts = db.scalar_int("SELECT COUNT(*) FROM report_rows WHERE date BETWEEN ? AND ?", {P(q.from), P(q.to)});
  std::printf("{\"metric\":\"%s\",\"fact_rows\":%lld,\"groups\":%lld,\"truncated\":%s,\"answer_bytes\":%zu,\"p50_ms\":%.1f,\"runs\":%d}\n",
              name.c_str(), static_cast<long long>(facts), static_cast<long long>(total_rows), truncated ? "true" : "false", bytes,
              times[times.size() / 2], runs);
  std::fflush(stdout);
}

// Adds `units` generated ad units (numbered from `first`) with 100 days x 5 networks x 10
// countries of fact rows each, spread over the seeded merchants, in one statement. Rows are written
// day by day, as a daily import would write them (rows of one day lie together in the table).
void grow(Db& db, int first, int units) {
  const std::int64_t per_day = static_cast<std::int64_t>(units) * 50;
  db.run(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?1), "
      "m(k, id) AS (VALUES (0, 'ent_merchant_bluebird'), (1, 'ent_merchant_coral'), (2, 'ent_merchant_dune'), (3, 'ent_merchant_ember')), "
      "g(day, unit, net, country, i) AS (SELECT i / ?2, ?3 + (i % ?2) / 50, (i / 10) % 5, i % 10, i FROM n) "
      "INSERT INTO report_rows (date, network, ad_unit_id, country, enterprise_id, site, requests, fills, impressions, clicks, "
      "gross, net, margin, settled_gross, settled_net) "
      "SELECT date(?4, '-' || (99 - day) || ' days'), "
      "CASE net WHEN 0 THEN 'admob' WHEN 1 THEN 'applovin' WHEN 2 THEN 'pangle' WHEN 3 THEN 'unity' ELSE 'mintegral' END, "
      "'gen_unit_' || unit, 'C' || country, m.id, 'site', "
      "1000 + i % 997, 800 + i % 701, 600 + i % 503, 6 + i % 17, 2.5 + (i % 89) / 10.0, 1.75 + (i % 89) / 14.0, "
      "0.75 + (i % 89) / 35.0, 2.4 + (i % 89) / 10.0, 1.7 + (i % 89) / 14.0 "
      "FROM g JOIN m ON m.k = unit % 4 ORDER BY i",
      {P(per_day * 100), P(per_day), P(first), P(add_days(kToday, -1))});
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "lumora-report-bench";
  fs::create_directories(dir);
  for (const char* name : {"seeded.db", "generated.db"})
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(dir / (std::string(name) + suffix));

  {
    Db db((dir / "seeded.db").string());
    ensure_schema(db);
    seed_demo_data(db, kToday, 1000);
    measure(db, "report_seeded_100d_date_network_unit", 9);
  }
  {
    // The same demo enterprises (for scoping and commission shares), none of the demo facts.
    Db db((dir / "generated.db").string());
    ensure_schema(db);
    seed_demo_data(db, kToday, 1000);
    db.run("DELETE FROM report_rows");
    int units = 0;
    for (int target : {25, 50, 100, 200}) {  // 125 000, 250 000, 500 000 and 1 000 000 fact rows
      grow(db, units, target - units);
      units = target;
      measure(db, "report_generated_100d_date_network_unit", target >= 100 ? 3 : 5);
    }
  }
  for (const char* name : {"seeded.db", "generated.db"})
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(dir / (std::string(name) + suffix));
  return 0;
}
