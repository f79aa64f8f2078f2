#include "store.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace lumora {

namespace {
// Finalizing in the destructor means a throw from bind or step does not leak the prepared
// statement.
struct Stmt {
  sqlite3_stmt* s = nullptr;
  ~Stmt() { if (s) sqlite3_finalize(s); }
};

void bind_all(sqlite3* db, sqlite3_stmt* st, const Params& params) {
  int i = 1;
  for (const auto& p : params) {
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(p)) rc = sqlite3_bind_null(st, i);
    else if (auto v = std::get_if<std::int64_t>(&p)) rc = sqlite3_bind_int64(st, i, *v);
    else if (auto d = std::get_if<double>(&p)) rc = sqlite3_bind_double(st, i, *d);
    else {
      const auto& s = std::get<std::string>(p);
      // SQLITE_TRANSIENT makes SQLite copy the text; the explicit length keeps any embedded zero
      // bytes.
      rc = sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) throw std::runtime_error(std::string("sqlite bind: ") + sqlite3_errmsg(db));
    ++i;
  }
}
// The database holds the token-signing and credential-sealing keys: a new file is readable by its
// owner only, in folders that are created for the owner only; an existing file loses any group or
// world access. Folders that already exist are left as they are.
void prepare_private_file(const std::string& path) {
  // In-memory databases and file: URIs have no plain path to prepare.
  if (path.empty() || path == ":memory:" || path.rfind("file:", 0) == 0) return;
  namespace fs = std::filesystem;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) {
    std::vector<fs::path> missing;
    // Walks upward collecting each folder that does not exist yet, stopping at the first that does
    // or at the root, where parent_path stops changing; for a/b/c.db with only a existing, missing
    // holds a/b.
    for (fs::path p = parent; !p.empty() && !fs::exists(p); p = p.parent_path()) {
      missing.push_back(p);
      if (p == p.parent_path()) break;
    }
    // Folders are created outermost first; EEXIST is tolerated if one appeared in between.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
      if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create folder " + it->string() + ": " + std::strerror(errno));
  }
  // Creating the file here with 0600 sets its mode before SQLite writes anything; O_NOFOLLOW
  // refuses a symbolic link as the final path part.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;  // sqlite reports why it cannot open the file
  struct stat st {};
  // Only group and other bits are cleared, on regular files only: 0644 becomes 0600, owner bits
  // unchanged.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) ::fchmod(fd, st.st_mode & 0700);
  ::close(fd);
}
}  // namespace

Db::Db(const std::string& path) {
  prepare_private_file(path);
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // A failed open can still hand back a handle, which carries the message and must be closed.
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open database " + path + ": " + msg);
  }
  sqlite3_busy_timeout(db_, 5000);
  // foreign_keys is a per-connection setting, so it is set on every open.
  exec_script("PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
}

Db::~Db() {
  if (db_) sqlite3_close(db_);
}

void Db::exec_script(const std::string& sql) {
  std::lock_guard lk(mu_);
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "unknown";
    sqlite3_free(err);
    throw std::runtime_error("sqlite: " + msg);
  }
}

json Db::query(const std::string& sql, const Params& params) {
  std::lock_guard lk(mu_);
  Stmt st;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st.s, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db_) + " in " + sql);
  bind_all(db_, st.s, params);
  json rows = json::array();
  for (;;) {
    int rc = sqlite3_step(st.s);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errmsg(db_));
    json row = json::object();
    int n = sqlite3_column_count(st.s);
    for (int c = 0; c < n; ++c) {
      const char* name = sqlite3_column_name(st.s, c);
      // The type is read per value, as SQLite stores it; blobs fall into the default branch and
      // come out as text of their byte length.
      switch (sqlite3_column_type(st.s, c)) {
        case SQLITE_INTEGER: row[name] = sqlite3_column_int64(st.s, c); break;
        case SQLITE_FLOAT: row[name] = sqlite3_column_double(st.s, c); break;
        case SQLITE_NULL: row[name] = nullptr; break;
        default: {
          auto p = reinterpret_cast<const char*>(sqlite3_column_text(st.s, c));
          // column_text is called before column_bytes so the byte count matches the text form.
          row[name] = std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st.s, c)));
        }
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<json> Db::query_one(const std::string& sql, const Params& params) {
  auto rows = query(sql, params);
  if (rows.empty()) return std::nullopt;
  return rows[0];
}

int Db::run(const std::string& sql, const Params& params) {
  std::lock_guard lk(mu_);
  Stmt st;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st.s, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db_) + " in " + sql);
  bind_all(db_, st.s, params);
  int rc = sqlite3_step(st.s);
  // A statement that yields rows is stepped once; later rows are not read.
  if (rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errmsg(db_));
  return sqlite3_changes(db_);
}

std::int64_t Db::last_insert_id() const { return sqlite3_last_insert_rowid(db_); }

std::int64_t Db::scalar_int(const std::string& sql, const Params& params, std::int64_t fallback) {
  auto r = query_one(sql, params);
  if (!r || r->empty()) return fallback;
  const auto& v = r->begin().value();
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number()) return static_cast<std::int64_t>(v.get<double>());
  return fallback;
}

// mu_ is taken before BEGIN IMMEDIATE and kept until the destructor; exec_script locks it again,
// which the recursive mutex allows.
Tx::Tx(Db& db) : db_(db) {
  db_.mutex().lock();
  db_.exec_script("BEGIN IMMEDIATE");
}

Tx::~Tx() {
  if (!done_) {
    try { db_.exec_script("ROLLBACK"); } catch (...) {}
  }
  db_.mutex().unlock();
}

// If COMMIT throws, done_ stays false and the destructor rolls back.
void Tx::commit() {
  db_.exec_script("COMMIT");
  done_ = true;
}

}  // namespace lumora
