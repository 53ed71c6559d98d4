// Input layer: selection, orders and commands from mouse and keyboard.
// Selection, orders and building placement by mouse.
#include "input/FSelection.h"

#include <algorithm>

#include "base/FBuild.h"
#include "base/FFPS.h"
#include "input/FKeys.h"
#include "interface/FInterfaceUtils.h"
#include "map/Fmap.h"
#include "render/FCursor.h"
#include "render/FOverlay.h"
#include "world/FCommands.h"
#include "world/FUnit.h"
#include "world/FUnitLoad.h"

namespace {

bool ShiftHeld() { return IsKeyDown(VK::Shift); }
bool CtrlHeld() { return IsKeyDown(VK::LControl); }  // the left Ctrl key only

void SelectionChanged() {
  if constexpr (!LiteBuild) DeliverEvent(1);
}

TUnit* UnitAt(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= Units.size()) return nullptr;
  return Units[static_cast<size_t>(index)].get();
}

int32_t IndexOf(const TUnit* u) {
  for (size_t i = 0; i < Units.size(); ++i)
    if (Units[i].get() == u) return static_cast<int32_t>(i);
  return -1;
}

// A hit (a unit Id) as the unit it names now; null once it has been removed.
TUnit* HitUnit(int32_t hit) { return FindUnit(hit); }

bool OwnUnit(const TUnit& u) { return u.Owner == PlayerId; }
bool IsBuilding(const TUnit& u) { return u.Attributes.isbuilding; }

// An empty selection counts as the local player's: Shift-clicking own units
// with nothing selected adds them.
bool SelectionIsOwn() { return Selection.empty() || OwnUnit(*Selection.front()); }

// The same-type collection added to the selection: the first entry without
// the building test, then up to eleven more that are not buildings.
void AddSameType(const std::vector<TUnit*>& list) {
  const int m = std::min(static_cast<int>(list.size()) - 1, 11);
  if (m < 0) return;
  AddToSelection(IndexOf(list[0]));
  for (int k = 1; k <= m; ++k)
    if (!IsBuilding(*list[static_cast<size_t>(k)])) AddToSelection(IndexOf(list[static_cast<size_t>(k)]));
}

void AddOwnNonBuildingHits() {
  for (int32_t h : Mouse.Hits)
    if (TUnit* u = HitUnit(h); u && OwnUnit(*u) && !IsBuilding(*u)) AddToSelection(IndexOf(u));
}

void SelectOnRelease(bool dbl) {
  const bool shift = ShiftHeld(), ctrl = CtrlHeld();
  TUnit* first = HitUnit(Mouse.Hits.front());
  if (!first) return;  // removed since the picking pass
  const int32_t firstIndex = IndexOf(first);
  if (AnyHitOwn()) {
    if (shift && (ctrl || dbl)) {
      AddSameType(CollectSameTypeNear());
    } else if (shift) {
      if (Mouse.Hits.size() == 1 && first->Selected) {
        RemoveFromSelection(firstIndex);
      } else if (SelectionIsOwn()) {
        AddToSelection(firstIndex);
        AddOwnNonBuildingHits();
      }
    } else if (ctrl || dbl) {
      ClearSelection();
      AddSameType(CollectSameTypeNear());
    } else {
      ClearSelection();
      if (Mouse.Hits.size() == 1)
        AddToSelection(firstIndex);
      else
        AddOwnNonBuildingHits();
    }
  } else if (shift) {
    const bool selected = first->Selected;
    ClearSelection();
    if (!selected) AddToSelection(firstIndex);
  } else {
    ClearSelection();
    AddToSelection(firstIndex);
  }
}

// Left press in placement mode: the building goes on the block corner under
// the pointer and the first selected unit starts building it.
void PlaceBuilding() {
  if (Selection.empty() || UnitTypes.size() <= BuildingTypeEntry) {
    // Nobody to build it or to own it.
    Mouse.Placing = false;
    return;
  }
  const int32_t cx = 4 * (Mouse.GroundX / 64), cy = 4 * (Mouse.GroundY / 64);
  const TUnitAttributes& type = UnitTypes[BuildingTypeEntry];
  if (!CanPlace(type.size, cx, cy)) {
    SetWarning("Cannot build there !");
    return;
  }
  Mouse.Placing = false;
  TCommand place;
  place.Kind = TCommandKind::PlaceBuilding;
  place.Player = PlayerId;
  place.Units = {Selection.front()->Id};
  place.Cell = {cx, cy};
  place.Value = static_cast<int32_t>(BuildingTypeEntry);
  SubmitCommand(place);
}

void CancelPointerModes(const TUnit&) {
  Mouse.AbilityTargeting = false;
  Mouse.Placing = false;
  SetCursorKind(CursorNormal, false, false, false, false);
}

}  // namespace

void InstallSelectionHooks() { UnitDied = CancelPointerModes; }

void ClearSelection() {
  for (TUnit* u : Selection) u->Selected = false;
  Selection.clear();
  SelectionChanged();
}

void AddToSelection(int32_t unitIndex) {
  TUnit* u = UnitAt(unitIndex);
  if (!u || Selection.size() >= SelectionLimit) return;
  if (std::find(Selection.begin(), Selection.end(), u) != Selection.end()) return;
  u->Selected = true;
  Selection.push_back(u);
  SelectionChanged();
}

void RemoveFromSelection(int32_t unitIndex) {
  TUnit* u = UnitAt(unitIndex);
  if (!u) return;
  u->Selected = false;
  Selection.erase(std::remove(Selection.begin(), Selection.end(), u), Selection.end());
  SelectionChanged();
}

std::vector<TUnit*> CollectSameTypeNear() {
  std::vector<std::pair<int32_t, TUnit*>> near;
  const TUnit* c = Mouse.Hits.empty() ? nullptr : HitUnit(Mouse.Hits.front());
  if (!c) return {};
  for (const auto& v : Units) {
    if (v->Attributes.name != c->Attributes.name || !OwnUnit(*v)) continue;
    const int32_t d = CellDistance(*c, *v);
    if (d < SameTypeRadius) near.emplace_back(d, v.get());
  }
  std::sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TUnit*> result;
  result.reserve(near.size());
  for (const auto& [d, v] : near) result.push_back(v);
  return result;
}

void LeftButtonDown() {
  if (MinimapPress(Mouse.X, Mouse.Y)) return;  // the view moves; nothing on the battlefield
  if (Mouse.Placing) {
    PlaceBuilding();
    return;
  }
  Mouse.Dragging = true;
  Mouse.DragStartX = Mouse.X;
  Mouse.DragStartY = Mouse.Y;
  SetCursorKind(CursorNormal, false, false, false, false);
}

void LeftButtonUp() {
  const double now = static_cast<double>(FrameClock.Now);
  const bool dbl = Mouse.LastClickTime != 0 && Mouse.LastClickTime + DoubleClickInterval > now;
  if (Mouse.Hovering && Mouse.Dragging && !Mouse.Hits.empty()) {
    if (Mouse.AbilityTargeting) {
      // No caster when the selection emptied meanwhile: nothing is cast.
      TUnit* target = HitUnit(Mouse.Hits.front());
      if (!Selection.empty() && target && Selection.front()->Attributes.spells.size() > 1) {
        TCommand cast;
        cast.Kind = TCommandKind::Cast;
        cast.Player = PlayerId;
        cast.Units = {Selection.front()->Id};
        cast.Target = target->Id;
        cast.Value = 1;  // the second spell
        SubmitCommand(cast);
      }
      Mouse.AbilityTargeting = false;
    } else if (!Mouse.Placing) {
      SelectOnRelease(dbl);
    }
  }
  Mouse.Dragging = false;
  Mouse.LastClickTime = dbl ? 0 : now;
}

void RightButtonDown() {
  if (Mouse.Dragging) return;
  if (Mouse.Placing) {
    Mouse.Placing = false;
    return;
  }
  if (Mouse.AbilityTargeting) {
    // Cancelled as placement is: no order, and the targeting cursor goes.
    Mouse.AbilityTargeting = false;
    SetCursorKind(CursorNormal, false, false, false, false);
    return;
  }
  if (OverMinimap(Mouse.X, Mouse.Y)) return;  // not an order on the ground behind it
  if (Mouse.GroundX < 0 || Mouse.GroundY < 0) return;
  TUnit* target = Mouse.Hovering && !Mouse.Hits.empty() ? HitUnit(Mouse.Hits.front()) : nullptr;
  // Every selected unit gets its own order on the target, or to the cell
  // (ApplyCommand, world/FCommands.cpp); a large selection goes in parts.
  TCommand order;
  order.Kind = TCommandKind::Order;
  order.Player = PlayerId;
  order.Queue = ShiftHeld();
  order.Target = target ? target->Id : -1;
  order.Cell = {Mouse.GroundX / CellSize, Mouse.GroundY / CellSize};
  for (size_t first = 0; first < Selection.size(); first += MaxCommandUnits) {
    order.Units.clear();
    for (size_t i = first; i < Selection.size() && i < first + MaxCommandUnits; ++i)
      order.Units.push_back(Selection[i]->Id);
    SubmitCommand(order);
  }
  // Where a move or an attack leads, for a moment (a picture only).
  if (Selection.empty()) return;
  if (!target)
    AddOrderMarker(Mouse.GroundX, Mouse.GroundY, false, FrameClock.Now);
  else if (target->Owner != Selection.front()->Owner)
    AddOrderMarker(target->Position.x, target->Position.y, true, FrameClock.Now);
}
