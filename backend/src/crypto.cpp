/*
 * Provides the service's OpenSSL-based primitives: hex and base64 codecs, random hex, SHA-256 and
 * HMAC, PBKDF2 password hashes stored as "pbkdf2-sha256$<cost>$<salt>$<hex>", HS256 JWTs and
 * AES-256-GCM sealing. Tokens use unpadded base64url, while sealed values use standard base64,
 * which base64url_decode also reads back. Digests and signatures are compared with
 * constant_time_equal. Failures of the random source or of hashing throw, while parse and
 * verification failures return nullopt or false.
 */
#include "crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace lumora::crypto {

namespace {
std::string to_hex(const unsigned char* p, std::size_t n) {
  static const char* d = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    // The high four bits pick the first digit and the low four bits the second: byte 0xAB becomes
    // "ab".
    out.push_back(d[p[i] >> 4]);
    out.push_back(d[p[i] & 15]);
  }
  return out;
}

std::optional<std::string> from_hex(const std::string& h) {
  // An odd length can't form whole bytes; uppercase and lowercase digits both decode.
  if (h.size() % 2) return std::nullopt;
  std::string out;
  auto val = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < h.size(); i += 2) {
    int a = val(h[i]), b = val(h[i + 1]);
    if (a < 0 || b < 0) return std::nullopt;
    out.push_back(static_cast<char>(a * 16 + b));
  }
  return out;
}

const char* kB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string b64(const std::string& raw, bool url) {
  std::string out;
  std::size_t i = 0;
  // Each full group of three bytes becomes four characters, read from the 24-bit value six bits at
  // a time.
  while (i + 2 < raw.size()) {
    unsigned v = (unsigned char)raw[i] << 16 | (unsigned char)raw[i + 1] << 8 | (unsigned char)raw[i + 2];
    out += kB64[v >> 18 & 63]; out += kB64[v >> 12 & 63]; out += kB64[v >> 6 & 63]; out += kB64[v & 63];
    i += 3;
  }
  // One leftover byte gives two characters and two give three; "==" or "=" padding is added only
  // outside url mode, so "M" gives "TQ==" or "TQ".
  if (i + 1 == raw.size()) {
    unsigned v = (unsigned char)raw[i] << 16;
    out += kB64[v >> 18 & 63]; out += kB64[v >> 12 & 63];
    if (!url) out += "==";
  } else if (i + 2 == raw.size()) {
    unsigned v = (unsigned char)raw[i] << 16 | (unsigned char)raw[i + 1] << 8;
    out += kB64[v >> 18 & 63]; out += kB64[v >> 12 & 63]; out += kB64[v >> 6 & 63];
    if (!url) out += "=";
  }
  if (url)
    for (auto& c : out) {
      if (c == '+') c = '-';
      else if (c == '/') c = '_';
    }
  return out;
}
}  // namespace

std::string random_hex(std::size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  // A failing RAND_bytes throws instead of returning bytes; the result has two hex characters per
  // requested byte.
  if (RAND_bytes(buf.data(), static_cast<int>(bytes)) != 1) throw std::runtime_error("random source failed");
  return to_hex(buf.data(), bytes);
}

std::string hex(const std::string& bytes) {
  return to_hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string sha256_hex(const std::string& data) {
  unsigned char md[SHA256_DIGEST_LENGTH];
  if (!SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), md)) throw std::runtime_error("sha256 failed");
  return to_hex(md, sizeof md);
}

std::string hmac_sha256(const std::string& key, const std::string& data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
            data.size(), md, &len))
    throw std::runtime_error("hmac-sha256 failed");
  // Returns the raw digest bytes (32 for SHA-256), not hex; callers hex or base64 them.
  return std::string(reinterpret_cast<char*>(md), len);
}

bool constant_time_equal(const std::string& a, const std::string& b) {
  // Differing lengths return at once; only equal-length contents get the comparison whose time
  // doesn't depend on where they differ.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string base64url_encode(const std::string& raw) { return b64(raw, true); }
std::string base64_encode(const std::string& raw) { return b64(raw, false); }

std::optional<std::string> base64url_decode(const std::string& text) {
  std::string out;
  unsigned buf = 0;
  int bits = 0;
  // Both alphabets are accepted, so unpadded tokens and seal's standard base64 decode alike; the
  // first '=' ends the input.
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '-' || c == '+') v = 62;
    else if (c == '_' || c == '/') v = 63;
    else if (c == '=') break;
    else return std::nullopt;
    buf = buf << 6 | static_cast<unsigned>(v);
    bits += 6;
    // A byte is emitted whenever eight bits have gathered, and leftover bits are dropped, so "TQ"
    // (12 bits) yields one byte with four bits unused.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>(buf >> bits & 0xff));
    }
  }
  return out;
}

namespace {
struct StoredHash {
  int iterations = 0;
  std::string salt, hash_hex;
};

std::optional<StoredHash> parse_stored(const std::string& stored) {
  auto p1 = stored.find('$');
  if (p1 == std::string::npos) return std::nullopt;
  auto p2 = stored.find('$', p1 + 1);
  if (p2 == std::string::npos) return std::nullopt;
  auto p3 = stored.find('$', p2 + 1);
  // Needs three '$' separators and the "pbkdf2-sha256" prefix; the hash part runs to the end of
  // the text.
  if (p3 == std::string::npos || stored.substr(0, p1) != "pbkdf2-sha256") return std::nullopt;
  StoredHash h;
  // A non-numeric cost throws from stoi and counts as unparsable; costs outside
  // kMinPasswordIterations..kMaxPasswordIterations are rejected as well.
  try { h.iterations = std::stoi(stored.substr(p1 + 1, p2 - p1 - 1)); } catch (...) { return std::nullopt; }
  if (h.iterations < kMinPasswordIterations || h.iterations > kMaxPasswordIterations) return std::nullopt;
  h.salt = stored.substr(p2 + 1, p3 - p2 - 1);
  h.hash_hex = stored.substr(p3 + 1);
  return h;
}

std::optional<std::string> pbkdf2_hex(const std::string& password, const std::string& salt, int iterations) {
  unsigned char out[32];
  // The salt is used as its hex text, not decoded; the derived key is 32 bytes, returned as 64 hex
  // characters.
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), iterations,
                        EVP_sha256(), sizeof out, out) != 1)
    return std::nullopt;
  return to_hex(out, sizeof out);
}
}  // namespace

std::string hash_password(const std::string& password, int iterations) {
  if (iterations < kMinPasswordIterations || iterations > kMaxPasswordIterations)
    throw std::invalid_argument("password hashing cost out of range");
  // 16 random bytes give a 32-character hex salt, which contains no '$' and so parses back
  // cleanly.
  std::string salt = random_hex(16);
  auto hex = pbkdf2_hex(password, salt, iterations);
  if (!hex) throw std::runtime_error("password hashing failed");
  return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + salt + "$" + *hex;
}

bool verify_password(const std::string& password, const std::string& stored) {
  auto h = parse_stored(stored);
  if (!h) return false;
  auto hex = pbkdf2_hex(password, h->salt, h->iterations);
  // An unparsable stored hash or a failed derivation gives false rather than throwing.
  return hex && constant_time_equal(*hex, h->hash_hex);
}

int password_hash_cost(const std::string& stored) {
  auto h = parse_stored(stored);
  return h ? h->iterations : 0;
}

std::string jwt_sign(const nlohmann::json& payload, const std::string& key) {
  // The header is fixed text; the signature covers the encoded header and body joined by '.', and
  // is itself unpadded base64url.
  std::string head = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
  std::string body = base64url_encode(payload.dump());
  std::string signing = head + "." + body;
  return signing + "." + base64url_encode(hmac_sha256(key, signing));
}

std::optional<nlohmann::json> jwt_verify(const std::string& token, const std::string& key, std::int64_t now_s) {
  auto d1 = token.find('.');
  if (d1 == std::string::npos) return std::nullopt;
  auto d2 = token.find('.', d1 + 1);
  // Exactly two dots are required: a missing or third segment is rejected before any decoding.
  if (d2 == std::string::npos || token.find('.', d2 + 1) != std::string::npos) return std::nullopt;
  auto head = base64url_decode(token.substr(0, d1));
  if (!head) return std::nullopt;
  auto h = nlohmann::json::parse(*head, nullptr, false);
  if (!h.is_object() || h.value("alg", "") != "HS256") return std::nullopt;
  // The signature is checked over the received header and body text before the body is decoded.
  std::string expect = base64url_encode(hmac_sha256(key, token.substr(0, d2)));
  if (!constant_time_equal(expect, token.substr(d2 + 1))) return std::nullopt;
  auto body = base64url_decode(token.substr(d1 + 1, d2 - d1 - 1));
  if (!body) return std::nullopt;
  auto payload = nlohmann::json::parse(*body, nullptr, false);
  if (!payload.is_object() || !payload.contains("exp") || !payload["exp"].is_number()) return std::nullopt;
  // A token lapses at its exp second: exp 1000 at now 1000 is already refused.
  if (payload["exp"].get<std::int64_t>() <= now_s) return std::nullopt;
  return payload;
}

namespace {
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
CipherCtx new_cipher_ctx() { return CipherCtx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }
unsigned char* bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }
const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
}  // namespace

std::string seal(const std::string& plaintext, const std::string& key_hex) {
  auto key = from_hex(key_hex);
  if (!key || key->size() != 32) throw std::runtime_error("bad sealing key");
  // Each call draws a fresh 12-byte random nonce; random_hex always returns valid hex, so
  // dereferencing from_hex's result holds.
  auto iv = *from_hex(random_hex(12));
  auto ctx = new_cipher_ctx();
  std::string out(plaintext.size() + 16, '\0');
  int len = 0, total = 0;
  unsigned char tag[16];
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(*key), bytes(iv)) == 1 &&
            EVP_EncryptUpdate(ctx.get(), bytes(out), &len, bytes(plaintext), static_cast<int>(plaintext.size())) == 1;
  total = len;
  ok = ok && EVP_EncryptFinal_ex(ctx.get(), bytes(out) + total, &len) == 1;
  total += len;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, tag) == 1;
  if (!ok) throw std::runtime_error("sealing failed");
  out.resize(static_cast<std::size_t>(total));
  // The layout is nonce, ciphertext, then the 16-byte tag, in standard base64: 5 plaintext bytes
  // give 12+5+16 = 33 bytes and 44 characters.
  return base64_encode(iv + out + std::string(reinterpret_cast<char*>(tag), 16));
}

std::optional<std::string> unseal(const std::string& sealed, const std::string& key_hex) {
  auto key = from_hex(key_hex);
  auto raw = base64url_decode(sealed);
  // 28 bytes is nonce plus tag, so an empty plaintext still unseals; shorter input, or a key that
  // isn't 32 bytes of hex, returns nothing.
  if (!key || key->size() != 32 || !raw || raw->size() < 28) return std::nullopt;
  std::string iv = raw->substr(0, 12), tag = raw->substr(raw->size() - 16);
  std::string ct = raw->substr(12, raw->size() - 28);
  auto ctx = new_cipher_ctx();
  std::string out(ct.size() + 16, '\0');
  int len = 0, total = 0;
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(*key), bytes(iv)) == 1 &&
            EVP_DecryptUpdate(ctx.get(), bytes(out), &len, bytes(ct), static_cast<int>(ct.size())) == 1;
  total = len;
  // The expected tag must be set before the final step, which fails on any changed byte, nonce or
  // key, so nothing is returned instead of unauthenticated text.
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1 &&
       EVP_DecryptFinal_ex(ctx.get(), bytes(out) + total, &len) == 1;
  if (!ok) return std::nullopt;
  out.resize(static_cast<std::size_t>(total + len));
  return out;
}

}  // namespace lumora::crypto
