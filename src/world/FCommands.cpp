// World layer: the game state, units and their per-frame update.
// A player's commands, carried out and as bytes.
#include "world/FCommands.h"

#include <algorithm>
#include <cmath>

#include "base/FConsole.h"
#include "map/Fmap.h"
#include "world/FUnit.h"
#include "world/FUnitLoad.h"

namespace {

// A live unit by Id, or null.
TUnit* Live(int32_t id) {
  // A negative Id stands for no unit, as TCommand's default Target of -1 does.
  TUnit* u = id >= 0 ? FindUnit(id) : nullptr;
  // A unit killed by an earlier command of the same step stays in Units until UpdateGame frees it,
  // so finding it is not enough.
  return u && !u->Dead ? u : nullptr;
}

// The first unit the command is for, when it is live and (in a shared game)
// the player's own.
TUnit* Actor(const TCommand& cmd, bool shared) {
  TUnit* u = cmd.Units.empty() ? nullptr : Live(cmd.Units.front());
  if (u && shared && u->Owner != cmd.Player) return nullptr;
  return u;
}

// The right click's order for each unit: on another unit, attack an enemy,
// build a friendly building (a repairer), follow a friend; else move.
void OrderUnits(const TCommand& cmd, bool shared) {
  TUnit* target = Live(cmd.Target);
  for (int32_t id : cmd.Units) {
    TUnit* u = Live(id);
    if (!u || u->Attributes.isbuilding || (shared && u->Owner != cmd.Player)) continue;
    Order o;
    // A unit clicked on itself, or a target that is gone, falls through to a move to Cell.
    if (target && target != u) {
      o.Target = target;
      if (target->Owner != u->Owner)
        o.Kind = OrderAttack;
      else if (u->Attributes.repairer && target->Attributes.isbuilding)
        o.Kind = OrderBuild;
      else
        o.Kind = OrderFollow;
    } else {
      o.Kind = OrderMove;
      o.Cell = cmd.Cell;
    }
    // An idle unit starts the order at once even when Queue is set; only a busy one lines it up.
    if (cmd.Queue && u->CurrentOrder.Kind != OrderNone)
      QueueOrder(*u, o);
    else
      SetOrder(*u, o);
  }
}

void PlaceBuilding(const TCommand& cmd, bool shared) {
  TUnit* builder = Actor(cmd, shared);
  if (!builder || cmd.Value < 0 || static_cast<size_t>(cmd.Value) >= UnitTypes.size()) return;
  const TUnitAttributes& type = UnitTypes[static_cast<size_t>(cmd.Value)];
  // CreateUnit does not test the place, so the refusal has to come before it.
  if (!CanPlace(type.size, cmd.Cell.x, cmd.Cell.y)) {
    SetWarning("Cannot build there !");
    return;
  }
  // The constructor divides by CellSize again and gets the same cell back. The owner comes from
  // the builder, not from cmd.Owner.
  TUnit& building = CreateUnit(CellSize * cmd.Cell.x, CellSize * cmd.Cell.y, type, builder->Owner);
  Order o;
  o.Kind = OrderBuild;
  o.Target = &building;
  SetOrder(*builder, o);
}

void CastSpell(const TCommand& cmd, bool shared) {
  TUnit* caster = Actor(cmd, shared);
  TUnit* target = Live(cmd.Target);
  // Value indexes the caster's own spell list, so the same number can mean different abilities for
  // different units.
  if (!caster || !target || cmd.Value < 0 || static_cast<size_t>(cmd.Value) >= caster->Attributes.spells.size()) return;
  Cast(*caster, *target, *caster->Attributes.spells[static_cast<size_t>(cmd.Value)]);
}

// The type is known and the footprint at the point lies on the grid.
bool CanCreate(int32_t type, int32_t x, int32_t y) {
  // Negative points are refused before the division, which truncates toward zero and would turn a
  // small negative x into cell 0.
  if (type < 0 || static_cast<size_t>(type) >= UnitTypes.size() || x < 0 || y < 0) return false;
  // 64-bit values keep the corner sums below from overflowing, whatever the size in the data.
  const int64_t cx = x / CellSize, cy = y / CellSize, s = UnitTypes[static_cast<size_t>(type)].size, h = s / 2;
  auto inside = [](int64_t a, int64_t b) { return a >= 0 && b >= 0 && a < Map.Width && b < Map.Height; };
  // Two opposite corners settle a square footprint. Size 4 at cell 10 has h = 2 and covers 8 to
  // 11; size 3 covers 9 to 11. Without this test Occupy would raise a range error inside
  // CreateUnit.
  return inside(cx, cy) && (s <= 0 || (inside(cx - h, cy - h) && inside(cx - h + s - 1, cy - h + s - 1)));
}

// In a shared game a player makes units for itself or the wild side, and no
// side holds more than MaxUnitsPerSide.
bool MayCreate(const TCommand& cmd) {
  if (cmd.Owner != cmd.Player && cmd.Owner != WildTeam) {
    SetWarning("Units are made for yourself or the wild side only");
    return false;
  }
  // The dead still waiting in Units do not count, so a side with 1999 live units may make one more
  // and is refused at 2000.
  const auto side =
      std::count_if(Units.begin(), Units.end(), [&](const auto& u) { return !u->Dead && u->Owner == cmd.Owner; });
  if (side >= MaxUnitsPerSide) {
    SetWarning("Too many units: " + std::to_string(MaxUnitsPerSide) + " a side at most");
    return false;
  }
  return true;
}

// Sets the warning only for the player who gave the command.
struct TWarningScope {
  bool saved;
  // An outer mute stays in force, and the destructor restores the saved state on every way out,
  // exceptions included.
  explicit TWarningScope(bool mute) : saved(WarningsMuted) { WarningsMuted = WarningsMuted || mute; }
  ~TWarningScope() { WarningsMuted = saved; }
};

// Lowest byte first: 0x1234 in two bytes becomes 0x34, 0x12.
void Put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Undoes Put. It checks no bounds: the caller makes sure that at + bytes stays within d.
uint32_t Get(std::span<const uint8_t> d, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t{d[at + static_cast<size_t>(i)]} << (8 * i);
  return v;
}

}  // namespace

void ApplyCommand(const TCommand& cmd, bool shared) {
  const TWarningScope warnings(shared && cmd.Player != PlayerId);
  switch (cmd.Kind) {
    case TCommandKind::Order: OrderUnits(cmd, shared); break;
    case TCommandKind::PlaceBuilding: PlaceBuilding(cmd, shared); break;
    case TCommandKind::Cast: CastSpell(cmd, shared); break;
    case TCommandKind::CreateUnit:
      if (shared && !MayCreate(cmd)) break;
      // CanCreate also vouches for the index into UnitTypes; a command that fails it is dropped
      // without a warning.
      if (CanCreate(cmd.Value, cmd.X, cmd.Y))
        CreateUnit(cmd.X, cmd.Y, UnitTypes[static_cast<size_t>(cmd.Value)], cmd.Owner);
      break;
    case TCommandKind::Damage:
      if (TUnit* u = cmd.Units.empty() ? nullptr : Live(cmd.Units.front())) {
        // In a shared game a player damages (or heals) its own units only.
        if (shared && u->Owner != cmd.Player) {
          SetWarning("Not your unit");
          break;
        }
        ApplyDamage(*u, cmd.Value);
        ConsoleAddLine("Unit " + std::to_string(u->Id) + " has lost " + std::to_string(cmd.Value) + " HP");
      }
      break;
    case TCommandKind::Delete:
      // Rounding moves the sum by at most a half, so the amount always exceeds HP: 37.5 gives
      // 38.5, which rounds to 38.
      if (TUnit* u = Actor(cmd, shared)) ApplyDamage(*u, static_cast<int32_t>(std::nearbyint(u->HP + 1.0)));
      break;
  }
}

namespace {
// SubmitCommand's type has a single parameter, so this wrapper fixes shared to false.
void ApplyAlone(const TCommand& cmd) { ApplyCommand(cmd, false); }
}  // namespace

void (*SubmitCommand)(const TCommand& cmd) = ApplyAlone;

TFrameClock SharedClock;

void EnterSharedTime(int64_t now) {
  SharedClock = TFrameClock{};
  SharedClock.Now = now;
  SharedClock.FrameTime = StepMs;
  WorldClock = &SharedClock;
}

void LeaveSharedTime() { WorldClock = &FrameClock; }

void StepSharedWorld(std::span<const TCommand> commands) {
  // The clock moves before the commands, so they and the update read the same Now: entered at
  // 1000, the first step runs at 1016.
  SharedClock.Now += StepMs;
  SharedClock.FrameTime = StepMs;
  for (const TCommand& c : commands) ApplyCommand(c, true);
  UpdateGame();
}

std::vector<uint8_t> EncodeCommand(const TCommand& cmd) {
  std::vector<uint8_t> out;
  // Ids past MaxCommandUnits are left out, and the count written is the capped one, so
  // DecodeCommand accepts the result.
  const size_t n = std::min(cmd.Units.size(), MaxCommandUnits);
  out.reserve(CommandHeaderSize + 4 * n);
  Put(out, static_cast<uint8_t>(cmd.Kind), 1);
  Put(out, cmd.Queue ? 1 : 0, 1);
  Put(out, static_cast<uint32_t>(n), 2);
  // This order fixes the offsets 4 to 32 that DecodeCommand reads; with the four bytes before it
  // the header comes to 36.
  for (const int32_t v : {cmd.Player, cmd.Target, cmd.Cell.x, cmd.Cell.y, cmd.Value, cmd.X, cmd.Y, cmd.Owner})
    Put(out, static_cast<uint32_t>(v), 4);
  for (size_t i = 0; i < n; ++i) Put(out, static_cast<uint32_t>(cmd.Units[i]), 4);
  return out;
}

std::optional<std::pair<TCommand, size_t>> DecodeCommand(std::span<const uint8_t> d) {
  // This comes first because Get checks no bounds and the unsigned subtraction below would wrap on
  // shorter input.
  if (d.size() < CommandHeaderSize) return std::nullopt;
  const uint8_t kind = d[0];
  const size_t n = Get(d, 2, 2);
  if (kind < 1 || kind > LastCommandKind || n > MaxCommandUnits || d.size() - CommandHeaderSize < 4 * n)
    return std::nullopt;
  TCommand cmd;
  cmd.Kind = static_cast<TCommandKind>(kind);
  cmd.Queue = d[1] & 1;
  // The cast brings negative values back: 0xFFFFFFFF becomes -1, no target.
  auto i32 = [&](size_t at) { return static_cast<int32_t>(Get(d, at, 4)); };
  cmd.Player = i32(4);
  cmd.Target = i32(8);
  cmd.Cell = {i32(12), i32(16)};
  cmd.Value = i32(20);
  cmd.X = i32(24);
  cmd.Y = i32(28);
  cmd.Owner = i32(32);
  for (size_t k = 0; k < n; ++k) cmd.Units.push_back(i32(CommandHeaderSize + 4 * k));
  // The size lets a caller step to a following command: two units take 36 + 8 = 44 bytes, and
  // bytes beyond that are no error.
  return std::make_pair(std::move(cmd), CommandHeaderSize + 4 * n);
}
