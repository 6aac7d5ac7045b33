// The signature of the version file (Ed25519 over its bytes, the box's
// public key in "/qjnbox/update.pub") and the SHA-256 of each listed file.
#include <sodium.h>

#include <fstream>
#include <iterator>
#include <string>

#include "browser/update/UpdateInternal.h"
#include "platform/BoxRoot.h"

namespace update {
namespace {

std::string trimmed(const std::string& text) {
  const size_t from = text.find_first_not_of(" \t\r\n");
  if (from == std::string::npos) return {};
  return text.substr(from, text.find_last_not_of(" \t\r\n") - from + 1);
}

bool sodiumReady() { return sodium_init() >= 0; }

}  // namespace

bool hexToBytes(const std::string& hex, unsigned char* out, size_t n) {
  size_t written = 0;
  const char* end = nullptr;
  return sodium_hex2bin(out, n, hex.data(), hex.size(), nullptr, &written, &end) == 0 && written == n &&
         end == hex.data() + hex.size();
}

bool readPublicKey(unsigned char key[32]) {
  std::ifstream in(platform::resolvePath("/qjnbox/update.pub"), std::ios::binary);
  if (!in) return false;
  std::string text;
  char chunk[256];
  while (text.size() < 1024 && in.read(chunk, sizeof chunk).gcount() > 0)
    text.append(chunk, static_cast<size_t>(in.gcount()));
  const std::string hex = trimmed(text);
  return hex.size() == 2 * crypto_sign_PUBLICKEYBYTES && hexToBytes(hex, key, crypto_sign_PUBLICKEYBYTES);
}

bool signatureValid(const unsigned char key[32], const char* data, size_t length, const std::string& signatureHex) {
  if (!sodiumReady()) return false;
  const std::string hex = trimmed(signatureHex);
  unsigned char signature[crypto_sign_BYTES];
  if (hex.size() != 2 * crypto_sign_BYTES || !hexToBytes(hex, signature, sizeof signature)) return false;
  return crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(data), length, key) == 0;
}

std::string sha256Hex(const char* data, size_t length) {
  if (!sodiumReady()) return {};
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data), length);
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

}  // namespace update
