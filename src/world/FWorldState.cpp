// World layer: the game state, units and their per-frame update.
// The shared world as bytes and as a hash.
#include "world/FWorldState.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

#include "map/Fmap.h"
#include "world/FMD5.h"
#include "world/FUnit.h"
#include "world/FUnitLoad.h"
#include "world/FUnit_local.h"

namespace {

constexpr uint8_t Magic[4] = {'Z', 'W', 'L', 'D'};
// One bit each, packed into a single byte by PutUnit: a moving unit that turns negative is 1 + 4 =
// 5.
constexpr uint8_t FlagMoving = 1, FlagUnderConstruction = 2, FlagTurnNegative = 4;

// ---------------------------------------------------------------------------
// Sinks: the same walk over the world writes bytes or mixes a hash.

struct TWriter {
  std::vector<uint8_t>& out;
  void U8(uint8_t v) { out.push_back(v); }
  void U16(uint16_t v) { Unsigned(v, 2); }
  void U32(uint32_t v) { Unsigned(v, 4); }
  void I32(int32_t v) { Unsigned(static_cast<uint32_t>(v), 4); }
  void I64(int64_t v) { Unsigned(static_cast<uint64_t>(v), 8); }
  void F64(double v) { Unsigned(std::bit_cast<uint64_t>(v), 8); }
  void Text(const std::string& s) {
    // The length prefix has 16 bits, so a longer text is cut at 65535 bytes to keep prefix and
    // content in step.
    const size_t n = std::min<size_t>(s.size(), 0xFFFF);
    U16(static_cast<uint16_t>(n));
    out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // Lowest byte first, whatever the machine's own order: 0x1234 in two bytes goes out as 34 12.
  // TReader::Unsigned puts it together the same way.
  void Unsigned(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
};

// Has the same method names as TWriter so that PutUnit and PutOrder serve both. Each value is
// mixed whole, not byte by byte, so the hash is not a hash of the saved bytes.
struct THasher {
  uint64_t h = 0x243F6A8885A308D3ull;
  void Mix(uint64_t v) {
    // The product wraps modulo 2^64 by the rules of unsigned arithmetic. Since each step starts
    // from the last h, the same values in another order give another hash.
    h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  void U8(uint8_t v) { Mix(v); }
  void U16(uint16_t v) { Mix(v); }
  void U32(uint32_t v) { Mix(v); }
  // Through uint32_t first, so that -1 mixes as 0xFFFFFFFF and is not sign-extended to 64 bits.
  void I32(int32_t v) { Mix(static_cast<uint32_t>(v)); }
  void I64(int64_t v) { Mix(static_cast<uint64_t>(v)); }
  // Compares bits, not values: 0.0 and -0.0 hash differently.
  void F64(double v) { Mix(std::bit_cast<uint64_t>(v)); }
  void Text(const std::string&) {}  // labels are local to the copy that made the unit
};

// The name is compared as well, so a unit whose Attributes are not the table's own object still
// finds its type. LoadWorld refuses the -1 of a type that is not in the table.
int32_t TypeIndex(const TUnit& u) {
  for (size_t i = 0; i < UnitTypes.size(); ++i)
    if (&UnitTypes[i] == &u.Attributes || UnitTypes[i].name == u.Attributes.name) return static_cast<int32_t>(i);
  return -1;
}

// Pointers mean nothing in another copy of the game, so abilities travel as table positions. Here
// -1 stands for no ability as well as for one not in the table.
int32_t AbilityIndex(const TAbility* a) {
  if (!a) return -1;
  for (size_t i = 0; i < Abilities.size(); ++i)
    if (Abilities[i].get() == a) return static_cast<int32_t>(i);
  return -1;
}

// Always 17 bytes when written: the kind and four 32-bit numbers. The target goes out as its
// unit's id; -1 is free to mean none because LoadWorld accepts no negative ids. ReadOrder must
// read the same fields in the same order.
template <typename Sink>
void PutOrder(Sink& s, const Order& o) {
  s.U8(o.Kind);
  s.I32(AbilityIndex(o.Ability));
  s.I32(o.Cell.x);
  s.I32(o.Cell.y);
  s.I32(o.Target ? o.Target->Id : -1);
}

// The order and width of the fields are the saved layout: ReadUnit has to follow each change made
// here, and WorldStateVersion is what lets LoadWorld refuse bytes of a different layout. With
// empty queues, no effects and an empty label a unit takes 153 bytes. Whatever is added here also
// enters WorldHash.
template <typename Sink>
void PutUnit(Sink& s, const TUnit& u) {
  for (const int32_t v : {u.Id, TypeIndex(u), u.Owner, u.MaxHP, u.MaxMP, u.AttackSpeed, u.Defense, u.Damage, u.Speed,
                          u.TargetIndex, u.HPRegen, u.MPRegen, u.Cell.x, u.Cell.y})
    s.I32(v);
  for (const double v : {u.Position.x, u.Position.y, u.Heading, u.HP, u.MP, u.TargetHeading}) s.F64(v);
  s.U8(static_cast<uint8_t>((u.Moving ? FlagMoving : 0) | (u.UnderConstruction ? FlagUnderConstruction : 0) |
                            (u.TurnNegative ? FlagTurnNegative : 0)));
  s.I64(u.LastPathTime);
  s.I64(u.LastStrikeTime);
  s.I64(u.BlockedSince);
  PutOrder(s, u.CurrentOrder);
  // The counts go before their lists, in widths that hold what LoadWorld accepts: up to 20 orders
  // in one byte, up to 5000 waypoints in two.
  s.U8(static_cast<uint8_t>(u.Orders.Count()));
  for (int32_t i = 0; i < u.Orders.Count(); ++i) PutOrder(s, u.Orders.At(i));
  s.U16(static_cast<uint16_t>(u.Path.Count()));
  for (int32_t i = 0; i < u.Path.Count(); ++i) {
    s.I32(u.Path.At(i).x);
    s.I32(u.Path.At(i).y);
  }
  s.U16(static_cast<uint16_t>(u.Effects.size()));
  for (const TTimerEffect& e : u.Effects) {
    s.F64(e.Expiry);
    s.I32(AbilityIndex(e.Ability));
  }
  s.Text(u.Label);
}

// ---------------------------------------------------------------------------
// Reading: a bounded cursor; any read past the end marks it bad and gives 0.

struct TReader {
  std::span<const uint8_t> d;
  size_t at = 0;
  // Sticky: once set, later reads give 0 without moving, so a caller can read a whole run of
  // fields and test it once at the end.
  bool bad = false;
  bool Need(size_t n) {
    // at only moves after a successful check, so it never exceeds d.size() and the subtraction
    // cannot wrap.
    if (bad || d.size() - at < n) bad = true;
    return !bad;
  }
  uint64_t Unsigned(int bytes) {
    if (!Need(static_cast<size_t>(bytes))) return 0;
    uint64_t v = 0;
    // Widened before the shift: a byte promoted to int could not be shifted by up to 56 bits.
    for (int i = 0; i < bytes; ++i) v |= uint64_t{d[at + static_cast<size_t>(i)]} << (8 * i);
    at += static_cast<size_t>(bytes);
    return v;
  }
  uint8_t U8() { return static_cast<uint8_t>(Unsigned(1)); }
  uint16_t U16() { return static_cast<uint16_t>(Unsigned(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Unsigned(4)); }
  int32_t I32() { return static_cast<int32_t>(static_cast<uint32_t>(Unsigned(4))); }
  int64_t I64() { return static_cast<int64_t>(Unsigned(8)); }
  double F64() { return std::bit_cast<double>(Unsigned(8)); }
  std::string Text() {
    const size_t n = U16();
    if (!Need(n)) return {};
    std::string s(reinterpret_cast<const char*>(d.data() + at), n);
    at += n;
    return s;
  }
};

// An order as read: the target as an id until every unit is known.
struct TOrderRecord {
  uint8_t Kind = 0;
  int32_t Ability = -1;
  TgridPoint Cell{};
  int32_t Target = -1;
};

// A unit as read, with table positions and ids in place of pointers. LoadWorld collects these and
// checks them all before it touches the world.
struct TUnitRecord {
  int32_t Id = 0, Type = 0, Owner = 0, MaxHP = 0, MaxMP = 0, AttackSpeed = 0, Defense = 0, Damage = 0, Speed = 0,
          TargetIndex = 0, HPRegen = 0, MPRegen = 0;
  TgridPoint Cell{};
  TPosition Position{};
  double Heading = 0, HP = 0, MP = 0, TargetHeading = 0;
  uint8_t Flags = 0;
  int64_t LastPathTime = 0, LastStrikeTime = 0, BlockedSince = 0;
  TOrderRecord Current;
  std::vector<TOrderRecord> Orders;
  std::vector<TgridPoint> Path;
  std::vector<std::pair<double, int32_t>> Effects;
  std::string Label;
};

TOrderRecord ReadOrder(TReader& r) {
  TOrderRecord o;
  o.Kind = r.U8();
  o.Ability = r.I32();
  o.Cell.x = r.I32();
  o.Cell.y = r.I32();
  o.Target = r.I32();
  return o;
}

TUnitRecord ReadUnit(TReader& r) {
  TUnitRecord u;
  // The same fields in the same order as the list in PutUnit; a swap would go unnoticed, since
  // they all have the same width.
  for (int32_t* v : {&u.Id, &u.Type, &u.Owner, &u.MaxHP, &u.MaxMP, &u.AttackSpeed, &u.Defense, &u.Damage, &u.Speed,
                     &u.TargetIndex, &u.HPRegen, &u.MPRegen, &u.Cell.x, &u.Cell.y})
    *v = r.I32();
  for (double* v : {&u.Position.x, &u.Position.y, &u.Heading, &u.HP, &u.MP, &u.TargetHeading}) *v = r.F64();
  u.Flags = r.U8();
  u.LastPathTime = r.I64();
  u.LastStrikeTime = r.I64();
  u.BlockedSince = r.I64();
  u.Current = ReadOrder(r);
  const size_t orders = r.U8();
  // Stops at the first failed read, so a false count does not fill the list with empty orders.
  for (size_t i = 0; i < orders && !r.bad; ++i) u.Orders.push_back(ReadOrder(r));
  const size_t path = r.U16();
  // The whole list, 8 bytes a point, must be there before the first one is stored. The braces
  // below evaluate left to right, so x is read before y.
  if (r.Need(path * 8))
    for (size_t i = 0; i < path; ++i) u.Path.push_back({r.I32(), r.I32()});
  const size_t effects = r.U16();
  // 12 bytes an effect: an 8-byte expiry and a 4-byte ability position.
  if (r.Need(effects * 12))
    for (size_t i = 0; i < effects; ++i) {
      // Read in a statement of its own, because the order in which a call's arguments are
      // evaluated is not fixed.
      const double expiry = r.F64();
      u.Effects.emplace_back(expiry, r.I32());
    }
  u.Label = r.Text();
  return u;
}

bool ValidAbility(int32_t index, bool noneAllowed) {
  return (noneAllowed && index == -1) || (index >= 0 && static_cast<size_t>(index) < Abilities.size());
}

// Whether a unit of the records (sorted by Id) has the id.
bool Known(const std::vector<TUnitRecord>& units, int32_t id) {
  // A binary search: it holds only once LoadWorld has found the ids in ascending order.
  const auto it =
      std::lower_bound(units.begin(), units.end(), id, [](const TUnitRecord& u, int32_t v) { return u.Id < v; });
  return it != units.end() && it->Id == id;
}

// What is wrong with an order, or nothing. Targets must name a unit of the
// world; a queued order's target may be gone (-1), the current one's not.
const char* OrderFault(const TOrderRecord& o, bool current, const std::vector<TUnitRecord>& units) {
  if (o.Kind > OrderCast) return "an unknown order kind";
  if (!ValidAbility(o.Ability, true)) return "an unknown ability";
  // A queued order may lack its target because NextOrder drops such orders when they come up; the
  // current one has already passed that point.
  if (o.Target == -1) return current && IsUnitTargeted(o.Kind) ? "an order without its target" : nullptr;
  return Known(units, o.Target) ? nullptr : "an order naming no unit";
}

bool Finite(double v) { return std::isfinite(v); }

}  // namespace

// Saved worlds and orders name types and abilities by table position, so two copies understand
// each other only when their tables agree entry by entry. The digest therefore covers the entries
// in table order, and moving one changes it even when its values stay the same.
TDigest DefinitionsDigest() {
  std::vector<uint8_t> bytes;
  TWriter w{bytes};
  for (const auto& a : Abilities) {
    w.Text(a->name);
    w.Text(a->target);
    for (const int32_t v : {a->range, a->duration, a->cost, a->id, a->hp, a->attack, a->defense, a->damage, a->speed})
      w.I32(v);
  }
  for (const TUnitAttributes& t : UnitTypes) {
    w.Text(t.name);
    w.Text(t.model);
    for (const int32_t v : {t.size, t.hp, t.hpregen, t.mp, t.mpregen, t.atk_speed, t.defense, t.damage, t.speed,
                            t.buildingtime, t.id, t.modelscale})
      w.I32(v);
    w.U8(t.type);
    // Both flags in one value from 0 to 3: a building that also repairs gives 3.
    w.U8(static_cast<uint8_t>(t.isbuilding * 2 + t.repairer));
    // Buildings and spells are pointers into the tables, so their positions are digested;
    // addresses would differ from run to run.
    for (const TUnitAttributes* b : t.buildings)
      w.I32(static_cast<int32_t>(
          std::find_if(UnitTypes.begin(), UnitTypes.end(), [&](const TUnitAttributes& x) { return &x == b; }) -
          UnitTypes.begin()));
    for (const TAbility* s : t.spells) w.I32(AbilityIndex(s));
  }
  return BytesDigest(bytes);
}

// The layout is the magic, version, digest, clock and next id, then the counted units, then the
// counted list of held tiles. LoadWorld reads it in exactly this order and refuses anything left
// over.
std::vector<uint8_t> SaveWorld(const TDigest& digest) {
  std::vector<uint8_t> bytes;
  TWriter w{bytes};
  for (uint8_t m : Magic) w.U8(m);
  w.U32(WorldStateVersion);
  for (uint8_t b : digest) w.U8(b);
  w.I64(WorldClock->Now);
  w.I32(NextUnitId);
  w.U32(static_cast<uint32_t>(Units.size()));
  for (const auto& u : Units) PutUnit(w, *u);
  // The number of held tiles is known only after the walk, so a zero holds its place and is
  // overwritten below. A position is kept, not a pointer, because the vector may move its bytes as
  // it grows.
  const size_t countAt = bytes.size();
  w.U32(0);
  uint32_t occupied = 0;
  for (size_t i = 0; i < Map.Tiles.size(); ++i)
    if (const TUnit* o = Map.Tiles[i].Occupant) {
      w.U32(static_cast<uint32_t>(i));
      w.I32(o->Id);
      ++occupied;
    }
  // Lowest byte first, as U32 would have written it.
  for (int i = 0; i < 4; ++i) bytes[countAt + static_cast<size_t>(i)] = static_cast<uint8_t>(occupied >> (8 * i));
  return bytes;
}

// Returns an empty string on success, else the reason for the refusal, with world and worldNow
// left as they were. It works in three stages: read all the bytes into records, check the records,
// then replace the world. The unit types, the abilities and the grid must be in place beforehand,
// since the records are checked against them. WorldClock is not set here: the saved time goes to
// the caller through worldNow.
std::string LoadWorld(std::span<const uint8_t> bytes, const TDigest& digest, int64_t& worldNow) {
  TReader r{bytes};
  for (uint8_t m : Magic)
    if (r.U8() != m) return "not a world";
  if (r.U32() != WorldStateVersion) return "another version of the world's layout";
  TDigest theirs{};
  for (uint8_t& b : theirs) b = r.U8();
  // Tested before the digests are compared; otherwise a digest cut short would be reported as
  // different definitions.
  if (r.bad) return "the world is cut short";
  if (theirs != digest) return "other unit and ability definitions";
  const int64_t now = r.I64();
  const int32_t nextId = r.I32();
  const uint32_t count = r.U32();
  // A unit takes well over 100 bytes: a count the bytes cannot hold is a lie.
  if (r.bad || count > bytes.size() / 100) return "the world is cut short";
  std::vector<TUnitRecord> units;
  units.reserve(count);
  for (uint32_t i = 0; i < count && !r.bad; ++i) units.push_back(ReadUnit(r));
  const uint32_t tiles = r.U32();
  std::vector<std::pair<uint32_t, int32_t>> occupants;
  // Widened first: as a 32-bit product, 0x20000000 * 8 would wrap to 0 and pass the check.
  if (r.Need(size_t{tiles} * 8))
    for (uint32_t i = 0; i < tiles; ++i) {
      const uint32_t index = r.U32();
      occupants.emplace_back(index, r.I32());
    }
  if (r.bad) return "the world is cut short";
  if (r.at != bytes.size()) return "bytes after the world";

  // Every check before the world changes.
  for (size_t i = 0; i < units.size(); ++i) {
    // Strictly ascending ids are also unique ones. This loop has to finish before the next, whose
    // OrderFault calls search the records by id through Known.
    if (i > 0 && units[i].Id <= units[i - 1].Id) return "unit ids out of order";
    if (units[i].Id < 0 || units[i].Id >= nextId) return "a unit id outside 0 .. NextUnitId";
  }
  for (const TUnitRecord& u : units) {
    if (u.Type < 0 || static_cast<size_t>(u.Type) >= UnitTypes.size()) return "an unknown unit type";
    if (!Map.Inside(u.Cell.x, u.Cell.y)) return "a unit off the grid";
    // A NaN or an infinity would spread through the unit's arithmetic, and MoveStep casts
    // positions to integers, which is undefined for them.
    for (const double v : {u.Position.x, u.Position.y, u.Heading, u.HP, u.MP, u.TargetHeading})
      if (!Finite(v)) return "a unit's number is not finite";
    // The order count is read from a byte and could be as high as 255. The results of the Push
    // calls below are not looked at, so a list that is too long has to be refused here.
    if (u.Orders.size() > 20 || u.Path.size() > 5000) return "a queue over its capacity";
    if (const char* f = OrderFault(u.Current, true, units)) return f;
    for (const TOrderRecord& o : u.Orders)
      if (const char* f = OrderFault(o, false, units)) return f;
    // An effect must have an ability, since ExpireEffects dereferences it, and a NaN expiry would
    // never come due.
    for (const auto& [expiry, ability] : u.Effects)
      if (!ValidAbility(ability, false) || !Finite(expiry)) return "an effect of an unknown ability";
  }
  const size_t cells = Map.Tiles.size();
  for (const auto& [index, id] : occupants) {
    if (index >= cells) return "a tile off the grid";
    if (!Known(units, id)) return "a tile held by no unit";
  }

  // Replace the world: what refers to units first, then the units.
  Selection.clear();
  for (auto& g : Groups) g.clear();
  std::fill(Map.Tiles.begin(), Map.Tiles.end(), TMapTile{});
  Units.clear();
  Units.reserve(units.size());
  for (const TUnitRecord& rec : units) {
    auto u = std::make_unique<TUnit>(0, 0, UnitTypes[static_cast<size_t>(rec.Type)], rec.Owner);
    u->Id = rec.Id;
    // Abilities change values such as MaxHP, Damage and Speed during play, so they come from the
    // record and not from the type.
    u->MaxHP = rec.MaxHP;
    u->MaxMP = rec.MaxMP;
    u->AttackSpeed = rec.AttackSpeed;
    u->Defense = rec.Defense;
    u->Damage = rec.Damage;
    u->Speed = rec.Speed;
    u->TargetIndex = rec.TargetIndex;
    u->HPRegen = rec.HPRegen;
    u->MPRegen = rec.MPRegen;
    u->Cell = rec.Cell;
    u->Position = rec.Position;
    u->Heading = rec.Heading;
    u->HP = rec.HP;
    u->MP = rec.MP;
    u->TargetHeading = rec.TargetHeading;
    u->Moving = rec.Flags & FlagMoving;
    u->UnderConstruction = rec.Flags & FlagUnderConstruction;
    u->TurnNegative = rec.Flags & FlagTurnNegative;
    u->LastPathTime = rec.LastPathTime;
    u->LastStrikeTime = rec.LastStrikeTime;
    u->BlockedSince = rec.BlockedSince;
    for (const TgridPoint& p : rec.Path) u->Path.Push(p);
    for (const auto& [expiry, ability] : rec.Effects)
      u->Effects.push_back({expiry, Abilities[static_cast<size_t>(ability)].get()});
    u->Label = rec.Label;
    Units.push_back(std::move(u));
  }
  // Turns ids and positions back into pointers. It is used only after the loop above has created
  // every unit, because an order may name a unit that comes later in the list.
  auto order = [](const TOrderRecord& o) {
    Order out;
    out.Kind = o.Kind;
    out.Ability = o.Ability >= 0 ? Abilities[static_cast<size_t>(o.Ability)].get() : nullptr;
    out.Cell = o.Cell;
    out.Target = o.Target >= 0 ? FindUnit(o.Target) : nullptr;
    return out;
  };
  for (size_t i = 0; i < units.size(); ++i) {
    TUnit& u = *Units[i];
    // Assigned directly, not through SetOrder: that would run NextOrder and ComputePath, which
    // replace the restored path, Moving and BlockedSince.
    u.CurrentOrder = order(units[i].Current);
    for (const TOrderRecord& o : units[i].Orders) u.Orders.Push(order(o));
  }
  for (const auto& [index, id] : occupants) Map.Tiles[index].Occupant = FindUnit(id);
  NextUnitId = nextId;
  worldNow = now;
  return {};
}

// Moves the stored times along with a clock that is set to another value, so that elapsed and
// remaining times stay the same. A strike at 9000 with the clock at 10000 was 1000 ms ago; with a
// delta of -4000 it stands at 5000 against a clock of 6000. The clock itself is left to the
// caller.
void ShiftWorldTime(int64_t delta) {
  for (const auto& u : Units) {
    u->LastPathTime += delta;
    u->LastStrikeTime += delta;
    // A negative value means not blocked and has to stay so: -1 moved by 500 would read as blocked
    // since 499.
    if (u->BlockedSince >= 0) u->BlockedSince += delta;
    for (TTimerEffect& e : u->Effects) e.Expiry += static_cast<double>(delta);
  }
  Warning.Time += static_cast<double>(delta);
}

// Equal worlds give equal hashes, so copies of a shared game can be compared by one number. The
// units' order in Units counts too. Labels are left out, so a difference there does not show.
uint64_t WorldHash() {
  THasher h;
  h.I64(WorldClock->Now);
  h.I32(NextUnitId);
  h.U32(static_cast<uint32_t>(Units.size()));
  for (const auto& p : Units) {
    const TUnit& u = *p;
    PutUnit(h, u);
    // The grid, through each unit's footprint: who holds its cells.
    const int32_t s = std::max(u.Attributes.size, 1), half = u.Attributes.size / 2;
    for (int32_t i = 0; i < s; ++i)
      for (int32_t j = 0; j < s; ++j) {
        const int32_t x = u.Cell.x - (s > 1 ? half : 0) + i, y = u.Cell.y - (s > 1 ? half : 0) + j;
        // Cells off the grid mix in the same -1 as free ones, so each unit adds s * s values
        // wherever it stands.
        const TUnit* o = Map.Inside(x, y) ? Map.Tile(x, y).Occupant : nullptr;
        h.I32(o ? o->Id : -1);
      }
  }
  return h.h;
}
