// Look-ups of interface elements by name. Each scans its table from index 0
// and gives the index of the first element whose name equals the argument
// exactly (letter case counts). When none does it logs, at level Debug,
// "Error: Frame `NAME` does not exist" (Texture, FontString likewise) and
// gives nothing; the caller takes its default.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

std::optional<int32_t> FindFrame(std::string_view name);
std::optional<int32_t> FindTexture(std::string_view name);
std::optional<int32_t> FindFontString(std::string_view name);
