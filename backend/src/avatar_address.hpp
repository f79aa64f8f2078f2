#pragma once
// Addresses of uploaded avatars. An <img> sends no bearer token, so the address itself is the
// permission: it is signed with a server key and lapses after a few hours. A user id alone
// opens nothing.
#include <cstdint>
#include <string>

namespace lumora {

struct App;

// Lapse times are rounded up to this step, so every answer within one step hands out the same
// address and the browser keeps the picture cached.
constexpr std::int64_t kAvatarAddressStep = 3600;

// "/api/v1/avatars/<user>?v=<version>&exp=<unix seconds>&sig=<hex>", valid from `now_s` for at
// least the configured lifetime. `version` changes with every upload, so a new picture gets a
// new address.
std::string signed_avatar_path(const App& app, const std::string& user_id, const std::string& version, std::int64_t now_s);

// Whether the query of an avatar address was signed by this server for this user and has not
// lapsed at `now_s`.
bool avatar_address_valid(const App& app, const std::string& user_id, const std::string& version, const std::string& exp,
                          const std::string& sig, std::int64_t now_s);

// A fresh version text for a new upload.
std::string new_avatar_version();
// The version of an upload from the unsigned address kept with the user
// ("/api/v1/avatars/<user>?v=<version>"); "0" when it names none.
std::string avatar_version_of(const std::string& stored_address);

}  // namespace lumora
