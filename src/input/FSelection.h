// Input layer: selection, orders and commands from mouse and keyboard.
// Selection, orders and building placement by mouse.
//
// The handlers work only on what the last frame's picking pass left in Mouse
// (Hovering, Hits, GroundX, GroundY), never on the pointer position directly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct TUnit;

inline constexpr size_t SelectionLimit = 12;
inline constexpr int32_t SameTypeRadius = 40;        // map cells, strict
inline constexpr int64_t DoubleClickInterval = 300;  // ms, strict

// Each of these sends the selection-changed event to the interface.
void ClearSelection();
void AddToSelection(int32_t unitIndex);  // refused at 12 units or when already selected
void RemoveFromSelection(int32_t unitIndex);

// Own units of the type of unit Hits[0] within 40 cells of it, nearest first.
std::vector<TUnit*> CollectSameTypeNear();

// Installs the world's UnitDied hook: a death ends building placement and
// ability targeting, and the cursor turns normal. Start-up, tests.
void InstallSelectionHooks();

void LeftButtonDown();   // placement, or the start of a selection box
void LeftButtonUp();     // end of the selection, or the ability cast
void RightButtonDown();  // orders; cancels placement or ability targeting
