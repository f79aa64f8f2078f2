#pragma once
#include <string>

#include "store.hpp"

namespace lumora {

// One demo sign-in; passwords live only in this table and as salted hashes in the database.
struct DemoAccount {
  const char* view;
  const char* company;
  const char* username;
  const char* password;
};
extern const DemoAccount kDemoAccounts[];
extern const int kDemoAccountCount;

// Fills an empty database with deterministic demo data whose dates end the day
// before `today` (YYYY-MM-DD). `password_iterations` is the hashing cost.
void seed_demo_data(Db& db, const std::string& today, int password_iterations = 120000);

// Generates the service secrets (token signing key, sealing key) on first start.
void ensure_secrets(Db& db);

}  // namespace lumora
