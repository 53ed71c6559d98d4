// Base layer: what every layer uses (log, console, clock, platform seam, helpers).
// Shared helpers: errors, data files, text comparison, little-endian numbers.
#include "base/FUtils.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

void RaiseRangeError() { throw std::out_of_range("Range check error"); }

void RaiseIntegerOverflow() { throw std::overflow_error("Integer overflow"); }

std::string DataPath(std::string_view name) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(std::string_view name, std::error_code* error) {
  const auto fail = [&](std::error_code why) -> std::optional<std::vector<uint8_t>> {
    if (error) *error = why;
    return std::nullopt;
  };
  const std::string path = DataPath(name);
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec) return fail(ec);
  // A directory opens like a file on Linux, and a pipe or device may never end.
  if (status.type() == std::filesystem::file_type::directory)
    return fail(std::make_error_code(std::errc::is_a_directory));
  if (status.type() != std::filesystem::file_type::regular)
    return fail(std::make_error_code(std::errc::invalid_argument));
  const uintmax_t expected = std::filesystem::file_size(path, ec);

  errno = 0;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return fail(std::error_code(errno, std::generic_category()));
  // One byte more than the size announced, so a file read whole ends in a
  // short read; a file that grew meanwhile is read on to its end.
  std::vector<uint8_t> bytes(ec ? 0 : size_t(expected) + 1);
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(used + 65536);
    used += std::fread(bytes.data() + used, 1, bytes.size() - used, f.get());
    if (used < bytes.size()) break;
  }
  if (std::ferror(f.get())) return fail(std::error_code(errno ? errno : EIO, std::generic_category()));
  bytes.resize(used);
  if (error) error->clear();
  return bytes;
}

bool SameText(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

namespace {

// The n bytes at offset, checked against the buffer.
template <class Bytes>
auto At(Bytes bytes, size_t offset, size_t n) {
  if (offset > bytes.size() || bytes.size() - offset < n) RaiseRangeError();
  return bytes.data() + offset;
}

}  // namespace

uint16_t ReadU16LE(std::span<const uint8_t> bytes, size_t offset) {
  const uint8_t* p = At(bytes, offset, 2);
  return uint16_t(p[0] | p[1] << 8);
}

uint32_t ReadU32LE(std::span<const uint8_t> bytes, size_t offset) {
  const uint8_t* p = At(bytes, offset, 4);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int32_t ReadI32LE(std::span<const uint8_t> bytes, size_t offset) { return int32_t(ReadU32LE(bytes, offset)); }

float ReadF32LE(std::span<const uint8_t> bytes, size_t offset) {
  return std::bit_cast<float>(ReadU32LE(bytes, offset));
}

void WriteI32LE(std::span<uint8_t> bytes, size_t offset, int32_t v) {
  uint8_t* p = At(bytes, offset, 4);
  const auto u = uint32_t(v);
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(u >> (8 * i));
}
