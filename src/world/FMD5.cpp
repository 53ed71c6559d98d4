// World layer: the game state, units and their per-frame update.
// MD5 digest of a file, through nettle.
#include "world/FMD5.h"

#include <nettle/md5.h>

#include <filesystem>
#include <vector>

#include "base/FUtils.h"

std::string FileDigest(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::exists(DataPath(fileName), ec)) return {};
  // A file that exists but cannot be read digests as empty input.
  const std::vector<uint8_t> bytes = ReadWholeFile(fileName).value_or(std::vector<uint8_t>{});
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, bytes.size(), bytes.data());
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
  static const char hex[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : digest) {
    text += hex[b >> 4];
    text += hex[b & 15];
  }
  return text;
}

std::array<uint8_t, 16> BytesDigest(std::span<const uint8_t> bytes) {
  static_assert(MD5_DIGEST_SIZE == 16);
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, bytes.size(), bytes.data());
  std::array<uint8_t, 16> digest{};
  md5_digest(&ctx, MD5_DIGEST_SIZE, digest.data());
  return digest;
}
