// World layer: the game state, units and their per-frame update.
// MD5 digest of a file's contents.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

// 32 lowercase hexadecimal characters. A file that exists but cannot be read
// gives the digest of empty input; a file that does not exist gives empty
// text (no digest).
std::string FileDigest(const std::string& fileName);

// The 16 digest bytes of some bytes.
std::array<uint8_t, 16> BytesDigest(std::span<const uint8_t> bytes);
