// Look-ups of interface elements by name.
#include "interface/FInterfaceUtils.h"

#include <memory>
#include <string>
#include <vector>

#include "app/FLogs.h"
#include "interface/FXMLLoader.h"

namespace {

template <class T>
std::optional<int32_t> FindByName(const std::vector<std::unique_ptr<T>>& table, std::string_view name,
                                  const char* kind) {
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i]->name == name) return static_cast<int32_t>(i);
  WriteLog(std::string("Error: ") + kind + " `" + std::string(name) + "` does not exist", 0);
  return std::nullopt;
}

}  // namespace

std::optional<int32_t> FindFrame(std::string_view name) { return FindByName(FrameTable, name, "Frame"); }
std::optional<int32_t> FindTexture(std::string_view name) { return FindByName(TextureTable, name, "Texture"); }
std::optional<int32_t> FindFontString(std::string_view name) {
  return FindByName(FontStringTable, name, "FontString");
}
