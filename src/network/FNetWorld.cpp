// The network's calls into the game.
#include "network/FNetWorld.h"

namespace {
// Until the world and console modules are wired in, the network runs alone.
void NoLine(const std::string&) {}
bool NoUnitType(int32_t, int32_t, int32_t) { return false; }
void NoUnit(int32_t, int32_t, int32_t, int32_t) {}
bool NoDamage(int32_t, int32_t) { return false; }
void NoPlayerId(int32_t) {}
}  // namespace

const TNetWorld GameNetWorld{NoLine, NoUnitType, NoUnit, NoDamage, NoPlayerId};
TNetWorld NetWorld = GameNetWorld;
