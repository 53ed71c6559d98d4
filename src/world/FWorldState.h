// World layer: the game state, units and their per-frame update.
// The whole shared world as bytes, and its hash: what a host sends a copy
// that joins a game in progress, what repairs a copy that diverged, and what
// copies compare to notice a divergence.
//
// The shared world is every unit with every field of the game's rules (its
// orders, queue, route, effects, timers), NextUnitId, the world clock and the
// grid's occupants. What stays local is left out: the selection and the
// groups, a unit's Selected flag, the warning. A unit's Label (its creation
// time of day on the copy that made it) travels but is not hashed.
//
// Layout (little-endian; counts are checked against the bytes left, every
// index and id against the definitions and the units, before anything of the
// world changes):
//   "ZWLD", version u32, definitions digest (16 bytes), world clock i64,
//   NextUnitId i32, unit count u32, units, occupied tile count u32,
//   (tile index u32, occupant id i32) per occupied tile.
//   A unit: Id, type index (into UnitTypes), Owner, MaxHP, MaxMP, AttackSpeed,
//   Defense, Damage, Speed, TargetIndex, HPRegen, MPRegen (i32 each); Cell
//   (2 x i32); Position, Heading, HP, MP, TargetHeading (f64); flags u8
//   (Moving 1, UnderConstruction 2, TurnNegative 4); LastPathTime,
//   LastStrikeTime, BlockedSince (i64); CurrentOrder; Orders count u8 and
//   orders; Path count u16 and cells; Effects count u16 and (Expiry f64,
//   ability index i32); Label (u16 length, bytes).
//   An order: Kind u8, ability index i32 (-1 none), Cell (2 x i32), target id
//   i32 (-1 none).
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr uint32_t WorldStateVersion = 1;

using TDigest = std::array<uint8_t, 16>;

// The MD5 digest of both definition files as loaded ("Data/abilities.xml"
// then "Data/units.xml"); copies whose digests differ cannot share a world.
TDigest DefinitionsDigest();

// The world, between two steps (no unit is dead), as bytes.
std::vector<uint8_t> SaveWorld(const TDigest& digest);

// Replaces the world by the one in the bytes and sets worldNow to its clock.
// Checks everything first: on any fault (short or malformed bytes, another
// version or digest, an unknown type, ability or unit id, a cell off the
// grid) it returns the reason and leaves the world and worldNow as they were;
// an empty text on success. The selection and the groups are emptied (they
// referred to the units replaced).
std::string LoadWorld(std::span<const uint8_t> bytes, const TDigest& digest, int64_t& worldNow);

// Moves every time the world keeps (strikes, route refreshes, blocking,
// effects, the warning) by delta ms: the world changes clocks.
void ShiftWorldTime(int64_t delta);

// A 64-bit hash of the shared world (the saved fields, Label aside, and each
// unit's footprint occupants), computed without building the bytes.
uint64_t WorldHash();
