/*
 * Reads and writes key/value rows of the settings table.
 */
#include "config.hpp"

namespace lumora {

std::string setting(Db& db, const std::string& key, const std::string& fallback) {
  auto r = db.query_one("SELECT value FROM settings WHERE key = ?", {P(key)});
  return r ? (*r)["value"].get<std::string>() : fallback;
}

void set_setting(Db& db, const std::string& key, const std::string& value) {
  // An upsert: an existing key has its value replaced, so repeating a call never fails on the key.
  db.run("INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
         {P(key), P(value)});
}

}  // namespace lumora
