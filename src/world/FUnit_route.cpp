// World layer: the game state, units and their per-frame update.
// The route request: the path search in zabu, a straight line in zabu-lite
// (whose libraries do not contain the path search).
#include "base/FBuild.h"
#include "world/FUnit.h"
#include "world/FUnit_local.h"

#if ZABU_LITE

TMyQueue<TgridPoint> RequestRoute(TUnit& u, TgridPoint goal) {
  TMyQueue<TgridPoint> route(5000);
  route.Push(goal);
  return route;
}

void CreatePathSearch(int32_t, int32_t) {}

#else

#include <memory>

#include "pathfinding/pathfinder.h"

std::unique_ptr<Tpathfinder> PathSearch;

TMyQueue<TgridPoint> RequestRoute(TUnit& u, TgridPoint goal) {
  return PathSearch->FindPath(&u, u.Attributes.size, u.Cell, goal);
}

void CreatePathSearch(int32_t width, int32_t height) { PathSearch = std::make_unique<Tpathfinder>(Map, width, height); }

#endif
