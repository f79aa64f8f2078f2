#pragma once
// Hashing, random tokens, signed access tokens and secret sealing.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace lumora::crypto {

std::string random_hex(std::size_t bytes);
std::string sha256_hex(const std::string& data);
std::string hmac_sha256(const std::string& key, const std::string& data);  // raw bytes
std::string hex(const std::string& bytes);  // lower-case hex of raw bytes
bool constant_time_equal(const std::string& a, const std::string& b);

std::string base64url_encode(const std::string& raw);
std::optional<std::string> base64url_decode(const std::string& text);
std::string base64_encode(const std::string& raw);

// Passwords: "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>", per-user random salt.
// New hashes use kPasswordIterations unless a (test) setting lowers it; verification
// accepts any cost in [kMinPasswordIterations, kMaxPasswordIterations].
constexpr int kPasswordIterations = 600000;
constexpr int kMinPasswordIterations = 1000;
constexpr int kMaxPasswordIterations = 10000000;
std::string hash_password(const std::string& password, int iterations = kPasswordIterations);
bool verify_password(const std::string& password, const std::string& stored);
// The cost a stored hash was made with, 0 when it is not a hash this service understands.
int password_hash_cost(const std::string& stored);

// HS256 JWT. verify answers the payload when the signature holds and exp is in the future.
std::string jwt_sign(const nlohmann::json& payload, const std::string& key);
std::optional<nlohmann::json> jwt_verify(const std::string& token, const std::string& key, std::int64_t now_s);

// AES-256-GCM with a 32-byte key; output is base64 of iv(12) | ciphertext | tag(16).
std::string seal(const std::string& plaintext, const std::string& key_hex);
std::optional<std::string> unseal(const std::string& sealed, const std::string& key_hex);

}  // namespace lumora::crypto
