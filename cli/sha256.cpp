/* SHA-256 through nettle's sha2. */
#include "sha256.h"

#include <nettle/sha2.h>

namespace cli {

std::string sha256Hex(std::span<const uint8_t> bytes) {
  sha256_ctx context;
  // The context must be initialised before the update; an empty range still yields a valid digest.
  sha256_init(&context);
  sha256_update(&context, bytes.size(), bytes.data());
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t byte : digest) {
    // The high four bits come first, so 0x3F becomes "3f".
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  }
  return text;
}

}  // namespace cli
