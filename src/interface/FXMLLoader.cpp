// The interface registry.
#include "interface/FXMLLoader.h"

std::vector<std::unique_ptr<FrameType>> FrameTable;
std::vector<std::unique_ptr<TextureType>> TextureTable;
std::vector<std::unique_ptr<FontStringType>> FontStringTable;
std::vector<int32_t> OpenFrameStack;

void ResetInterface() {
  auto root = std::make_unique<FrameType>();
  root->name = RootFrameName;
  root->width = RootFrameWidth;
  root->height = RootFrameHeight;
  FrameTable.clear();
  FrameTable.push_back(std::move(root));
  TextureTable.clear();
  FontStringTable.clear();
  OpenFrameStack.assign(1, 0);
  OpenFrameStack.reserve(OpenFrameCapacity);
}
