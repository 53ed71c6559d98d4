// World layer: the game state, units and their per-frame update.
// MD5 digest of a file's contents.
#pragma once
#include <string>

// 32 lowercase hexadecimal characters. A file that exists but cannot be read
// gives the digest of empty input; a file that does not exist gives empty
// text (no digest).
std::string FileDigest(const std::string& fileName);
