#pragma once
// SQLite access for the whole service. Every statement that carries outside
// values goes through prepare/bind; only fixed schema text is executed raw.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

struct sqlite3;

namespace lumora {

using json = nlohmann::json;

// A bound parameter: NULL, integer, real or text.
using Param = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using Params = std::vector<Param>;

inline Param P(const std::string& s) { return s; }
inline Param P(const char* s) { return std::string(s); }
inline Param P(std::int64_t v) { return v; }
inline Param P(int v) { return static_cast<std::int64_t>(v); }
inline Param P(bool v) { return static_cast<std::int64_t>(v ? 1 : 0); }
inline Param P(double v) { return v; }
inline Param Pnull() { return nullptr; }
template <class T>
Param P(const std::optional<T>& v) {
  if (!v) return nullptr;
  return P(*v);
}

class Db {
 public:
  explicit Db(const std::string& path);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Fixed schema/pragmas only; never called with outside input.
  void exec_script(const std::string& sql);

  // Rows as JSON objects keyed by column name (integers, reals, texts, null).
  json query(const std::string& sql, const Params& params = {});
  std::optional<json> query_one(const std::string& sql, const Params& params = {});
  // Runs a statement; answers the number of changed rows.
  int run(const std::string& sql, const Params& params = {});
  std::int64_t last_insert_id() const;
  std::int64_t scalar_int(const std::string& sql, const Params& params = {}, std::int64_t fallback = 0);

  std::recursive_mutex& mutex() { return mu_; }

 private:
  sqlite3* db_ = nullptr;
  std::recursive_mutex mu_;
};

// Transaction scope: rolls back unless commit() was called.
class Tx {
 public:
  explicit Tx(Db& db);
  ~Tx();
  void commit();

 private:
  Db& db_;
  bool done_ = false;
};

}  // namespace lumora
