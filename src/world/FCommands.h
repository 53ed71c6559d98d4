// World layer: the game state, units and their per-frame update.
// A player's commands: every change of the world a player asks for (orders
// by mouse, building placement, casts, unit creation, damage, Delete), named
// by unit Id, never by position in Units or by pointer, so that a command can
// travel and be carried out on every copy of a shared game at the same step.
//
// Alone, the input layer's commands are carried out at once (SubmitCommand's
// default), with the game's rules; in a shared game the network installs a
// submitter that sends them to the host, and the turn runner carries out each
// turn's commands on every copy before that turn's step.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/FFPS.h"
#include "pathfinding/point.h"

enum class TCommandKind : uint8_t {
  Order = 1,          // right click: Units ordered on Target, or to Cell when there is none
  PlaceBuilding = 2,  // Units[0] places a building of UnitTypes[Value] at corner Cell and builds it
  Cast = 3,           // Units[0] casts its spell number Value on Target
  CreateUnit = 4,     // a unit of UnitTypes[Value] at world point (X, Y) for player Owner
  Damage = 5,         // Units[0] loses Value hit points (a negative Value heals)
  Delete = 6,         // Units[0] is destroyed
};
inline constexpr uint8_t LastCommandKind = 6;

struct TCommand {
  TCommandKind Kind = TCommandKind::Order;
  int32_t Player = 0;          // who gave it: stamped by the host from its table in a shared game
  bool Queue = false;          // Order: Shift held (queued behind a busy unit's order)
  std::vector<int32_t> Units;  // unit Ids the command is for
  int32_t Target = -1;         // unit Id; -1 none
  TgridPoint Cell{};           // Order: the cell under the pointer; PlaceBuilding: the corner
  int32_t Value = 0;           // spell number, unit type, amount (see the kinds)
  int32_t X = 0, Y = 0;        // CreateUnit: world point
  int32_t Owner = 0;           // CreateUnit: the new unit's owner
};

// At most this many unit Ids in one command (an order for more units is
// split: each unit's order is its own).
inline constexpr size_t MaxCommandUnits = 64;

// Units a side may hold in a shared game; a creation past it is refused.
inline constexpr int32_t MaxUnitsPerSide = 2000;

// Carries the command out now, with the game's rules. shared: only the units
// of cmd.Player obey (alone, a selected enemy unit may be ordered too), damage
// hits only cmd.Player's units, and units are made only for cmd.Player or the
// wild side, MaxUnitsPerSide a side at most; a refusal's warning shows only
// when cmd.Player is the local player. Units named by an Id no unit has, or
// dead, are skipped. Never raises for data a peer could send: an unknown type
// or spell is ignored.
void ApplyCommand(const TCommand& cmd, bool shared);

// Where the input layer hands its commands. Default: ApplyCommand(cmd, false).
extern void (*SubmitCommand)(const TCommand& cmd);

// ---------------------------------------------------------------------------
// The shared game's fixed steps

// World time per step of a shared game (the world clock's FrameTime there).
inline constexpr int32_t StepMs = 16;

// The world clock of a shared game: it advances only by steps.
extern TFrameClock SharedClock;
// From now on the world reads SharedClock, which starts at now (ms).
void EnterSharedTime(int64_t now);
// Back to the frame clock (alone again).
void LeaveSharedTime();
// One step of a shared game: the clock advances by StepMs, the turn's
// commands are carried out in their order, then the world's update runs.
void StepSharedWorld(std::span<const TCommand> commands);

// Bytes of a command (little-endian): kind u8, flags u8 (Queue 1), unit
// count u16, Player, Target, Cell.x, Cell.y, Value, X, Y, Owner (i32 each),
// then the unit Ids (i32 each).
inline constexpr size_t CommandHeaderSize = 36;
std::vector<uint8_t> EncodeCommand(const TCommand& cmd);
// The command at the start of bytes and the bytes it took; nothing when they
// do not hold a whole command, its kind is unknown or it names more than
// MaxCommandUnits units.
std::optional<std::pair<TCommand, size_t>> DecodeCommand(std::span<const uint8_t> bytes);
