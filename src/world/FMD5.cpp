// MD5 digest of a file, through nettle.
#include "world/FMD5.h"

#include <nettle/md5.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

std::string FileDigest(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec)) return {};
  std::vector<char> bytes;
  if (std::filesystem::is_regular_file(fileName, ec)) {
    std::ifstream f(fileName, std::ios::binary);
    if (f) bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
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
