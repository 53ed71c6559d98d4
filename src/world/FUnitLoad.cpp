// Game state: the world's containers, set-up and the per-frame update.
#include "world/FUnitLoad.h"

#include <stdexcept>

#include "app/FFPS.h"
#include "app/FLogs.h"
#include "world/Fmap.h"

std::vector<std::unique_ptr<TUnit>> Units;
std::vector<TUnit*> Selection;
std::array<std::vector<TUnit*>, 10> Groups;
std::vector<TUnitAttributes> UnitTypes;
std::vector<std::unique_ptr<TAbility>> Abilities;
int32_t NextUnitId = 0;
int32_t PlayerId = 0;
TWarning Warning;

TUnit& CreateUnit(int32_t x, int32_t y, const TUnitAttributes& type, int32_t owner) {
  auto unit = std::make_unique<TUnit>(x, y, type, owner);
  unit->Label = type.name + " " + TimeStamp();
  Occupy(*unit, x / CellSize, y / CellSize);
  Units.push_back(std::move(unit));
  return *Units.back();
}

bool NotInGroup(const TUnit& u, int32_t g) {
  if (g < 0 || g > 9) throw std::out_of_range("Range check error");
  for (const TUnit* v : Groups[g])
    if (v == &u) return false;
  return true;
}

void SetWarning(const std::string& text) {
  Warning.Text = text;
  Warning.Time = static_cast<double>(FrameClock.Now);
}
