// Base layer: what every layer uses (log, console, clock, platform seam, helpers).
// Small helpers every layer shares: the two checked-arithmetic errors, data
// file names and whole-file reads, letter-case-blind comparison, and
// little-endian numbers from a bounded buffer. Standard library only (no SDL,
// no GL), so the headless code and the fuzzers link it as it is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// ---- Errors ----------------------------------------------------------------

// An index outside an array, a count that cannot fit: std::out_of_range
// with "Range check error".
[[noreturn]] void RaiseRangeError();

// A sum or product that leaves its integer type: std::overflow_error with
// "Integer overflow".
[[noreturn]] void RaiseIntegerOverflow();

// ---- Files -----------------------------------------------------------------

// The path that opens a file named in data: data writes folders with
// backslashes ("Textures\Cursor\HumanCursor.tga"), Linux wants '/'.
std::string DataPath(std::string_view name);

// The whole content of the file a data name names (through DataPath). No
// value when it does not exist, is not a regular file or cannot be read;
// error (when given) then says why, and the caller words the message. An
// empty file gives an empty vector.
std::optional<std::vector<uint8_t>> ReadWholeFile(std::string_view name, std::error_code* error = nullptr);

// ---- Text ------------------------------------------------------------------

// Equal texts when ASCII letter case is ignored ("Blank.TGA" = "blank.tga");
// other bytes must match exactly.
bool SameText(std::string_view a, std::string_view b);

// ---- Little-endian numbers -------------------------------------------------
// The value stored at offset in bytes, low byte first. Readers check their
// counts against the bytes left before they read; a read that would still
// pass the end raises "Range check error" instead of reading outside.

uint16_t ReadU16LE(std::span<const uint8_t> bytes, size_t offset = 0);
uint32_t ReadU32LE(std::span<const uint8_t> bytes, size_t offset = 0);
int32_t ReadI32LE(std::span<const uint8_t> bytes, size_t offset = 0);
float ReadF32LE(std::span<const uint8_t> bytes, size_t offset = 0);

// Stores v at offset, low byte first; the same bound as the reads.
void WriteI32LE(std::span<uint8_t> bytes, size_t offset, int32_t v);
