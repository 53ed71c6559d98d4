// World layer: the game state, units and their per-frame update.
// Game state: the world's containers, its set-up at start and the per-frame
// update; unit and ability definitions from "Data/".
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/FFPS.h"
#include "world/FUnit.h"

struct TWarning {
  std::string Text;  // the latest refusal; empty when there is none
  double Time = 0;   // Now (ms) when Text was set
};

// Every unit, in creation order. Owns them; a dead unit is freed at the end of
// the update in which it died.
extern std::vector<std::unique_ptr<TUnit>> Units;
// Selected units; the first one is the unit commands act for. Refers only.
extern std::vector<TUnit*> Selection;
// The ten number-key groups. Refer only.
extern std::array<std::vector<TUnit*>, 10> Groups;
// Unit types in file order. Filled once at start and never changed after, so
// references into it stay valid for the run.
extern std::vector<TUnitAttributes> UnitTypes;
// Abilities in file order; owns them.
extern std::vector<std::unique_ptr<TAbility>> Abilities;
extern int32_t NextUnitId;
// The world's clock: what strikes, effects, regeneration, movement, route
// refreshes and warnings read. Alone it is the frame clock; in a shared game
// the turn runner points it at a clock that advances by fixed steps.
extern const TFrameClock* WorldClock;
extern int32_t PlayerId;  // the local player's number: a unit's Owner for its own units
extern TWarning Warning;

// Rules the game's data and keys rely on.
inline constexpr int32_t HostTeam = 1;  // the first copy's PlayerId; zabu-lite's only player
inline constexpr int32_t WildTeam = 0;  // the side F3's creatures take: no copy plays it (players are 1 and up)
inline constexpr const char* CreatureTypeName = "Zergling";  // the type F4 and 'A' act for
inline constexpr size_t BuildingTypeEntry = 6;               // the entry of UnitTypes that 'S' places

// Called once per death, while the unit is still in Units; the input layer
// installs what a death cancels (placement, ability targeting). Null: nothing.
extern void (*UnitDied)(const TUnit& u);

inline constexpr const char* AbilitiesFile = "Data/abilities.xml";
inline constexpr const char* UnitTypesFile = "Data/units.xml";
inline constexpr const char* UnitTypesCopyFile = "Data/units2.xml";

// Creates and fills the whole state: definitions, containers, data-file check,
// grid and path search. playerId becomes PlayerId (zabu-lite: always HostTeam).
// A missing or malformed data file raises an error carrying the XML parser's
// message.
void SetUpWorld(int32_t playerId);

// Empties the containers, the grid and the warning, and restarts unit ids:
// what refers to units first, then the units. Definitions stay.
void ResetWorld();

// Creates a unit at a world position (its cell's centre) and occupies its
// footprint. Does not test the place: callers use CanPlace first.
TUnit& CreateUnit(int32_t x, int32_t y, const TUnitAttributes& type, int32_t owner);

// The live or dying unit with this Id, or null. Ids grow in the order of
// Units, so the search halves.
TUnit* FindUnit(int32_t id);

// True when u is not in group g; g above 9 raises "Range check error".
bool NotInGroup(const TUnit& u, int32_t g);

// Sets the warning text, stamped with Now; nothing while WarningsMuted.
void SetWarning(const std::string& text);
// Set while a shared game carries out another player's command: a refusal's
// warning shows only to the player who gave the command.
extern bool WarningsMuted;

// One step of the world, once per frame.
void UpdateGame();

void LoadAbilities(const std::string& file = AbilitiesFile);
void LoadUnitTypes(const std::string& file = UnitTypesFile);
// Compares the digests of the two unit files; writes the result to the console.
void CheckDataFiles();
