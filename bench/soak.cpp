// Soak: a long headless game on the game's own data, watching memory, the
// unit count and every reference the world keeps to units. Run by hand; no
// test runs it.
//
// 1,000 units (500 per team) play 10 minutes of game time at 60 updates per
// second, the frame clock driven by a fake tick source (16 or 17 ms per
// update, 1000 ms per 60 updates) so nothing waits. Every game second the
// idle units get orders: attack the nearest of a few enemies or follow a
// friend while their team has fewer than 120 such chasers (a chase route is
// a whole-grid search, repeated every 5 s), otherwise patrol to a free cell
// of the middle ground. Workers place buildings near them (the 'S' key and a
// left press, or directly as placement does) and build them, the oldest
// finished one demolished (Delete) at 12 per team; units cast their abilities
// (F4, the 'A' key and a left release, and Cast); own units are stored in
// groups, added to them and recalled with the number keys, the recalled group
// is sent to attack by a right press and then given Shift-queued waypoints
// until every queue is full. The dead are replaced so about 1,000 units stay
// alive.
//
// After every update it checks that the selection, the groups, current and
// queued orders name only live units (once a second also every map tile):
// a failure stops the run at once (exit 2) rather than read freed memory.
//
// Every game minute it prints the resident memory, the live units and what
// happened in that minute. Verdict at the end (exit 1 when it fails):
//  - resident memory at each later minute within 2% of minute 1's;
//  - live units (Units.size(), buildings included) at each minute's end
//    within 950 .. 1,050 (1,000 +-5%: mobile units are topped up to 1,000,
//    buildings are at most 2 x 12).
//
// Two builds, two verdicts:
//  - the memory verdict on the normal build: build/bench/soak;
//  - errors and leaks on an AddressSanitizer/LeakSanitizer build
//    (-DZABU_SANITIZE=ON, e.g. build-soak/bench/soak), whose own RSS figures
//    mean nothing: ASan's quarantine and shadow memory grow on their own.
//
// Usage: soak [game folder] [--minutes N]
// The game folder holds Data/; the log goes to a scratch directory, restarted
// every game minute (it logs every waypoint of every route).
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/FFPS.h"
#include "base/FKeyState.h"
#include "base/FLogs.h"
#include "base/FPlatform.h"
#include "input/FKeys.h"
#include "input/FSelection.h"
#include "map/Fmap.h"
#include "render/FCursor.h"
#include "world/FUnit.h"
#include "world/FUnitLoad.h"

namespace {

// ---------------------------------------------------------------------------
// Settings

constexpr int UpdatesPerSecond = 60;
constexpr int TeamSize = 500;    // mobile units kept alive per team
constexpr int BuildingCap = 12;  // buildings per team, finished or not
constexpr int Team1 = HostTeam;  // the local player's: groups are its own
constexpr int Team2 = HostTeam + 1;
constexpr double RssTolerance = 0.02;  // of minute 1's figure
constexpr size_t LiveLow = 950, LiveHigh = 1050;
constexpr int CastsPerSecond = 40;
// Units chasing (attack or follow orders) per team. A chase route leads to an
// occupied cell, which the path search cannot reach: it explores the whole
// grid (several ms), again every 5 s while the target moves. The others
// patrol to free cells, whose routes are cheap.
constexpr int ChaserCap = 120;
constexpr int Team2QueuesPerSecond = 8;

// Home regions: the teams start 128 cells apart and meet in the middle.
struct TRegion {
  int x0, x1, y0, y1;  // cells, half-open
};
constexpr TRegion Home1{16, 96, 16, 304};
constexpr TRegion Home2{224, 304, 16, 304};

// ---------------------------------------------------------------------------
// Fake clock and keys

int64_t FakeTicks = 0;  // ms
int64_t SoakTicks() { return FakeTicks; }

std::array<bool, 512> KeysHeld{};
bool SoakKeyDown(int vk) { return vk >= 0 && vk < static_cast<int>(KeysHeld.size()) && KeysHeld[vk]; }
void Press(int vk, bool down) { KeysHeld[static_cast<size_t>(vk)] = down; }

// ---------------------------------------------------------------------------
// Counters

struct TCounts {
  int kills = 0;       // deaths of any unit or building
  int created = 0;     // units and buildings created by the soak
  int placed = 0;      // of which buildings
  int casts = 0;       // abilities cast (the caster paid the mana)
  int built = 0;       // buildings finished
  int queued = 0;      // orders accepted into a queue
  int fullQueues = 0;  // queues filled until a push was refused
  int groupsStored = 0;
  int recalls = 0;
};
TCounts Minute;

void (*GameUnitDied)(const TUnit&) = nullptr;
std::unordered_set<int32_t> FinishedIds;  // buildings already counted as finished

// Chained after the input layer's hook, which it keeps calling.
void SoakUnitDied(const TUnit& u) {
  ++Minute.kills;
  FinishedIds.erase(u.Id);
  if (GameUnitDied) GameUnitDied(u);
}

std::mt19937 Rng(20240611);
int RandomInt(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(Rng); }  // inclusive
double RandomReal() { return std::uniform_real_distribution<double>(0, 1)(Rng); }

[[noreturn]] void Fault(const std::string& what) {
  std::printf("FAULT: %s\n", what.c_str());
  std::fflush(stdout);
  std::exit(2);
}

// ---------------------------------------------------------------------------
// The world's types

const TUnitAttributes& TypeNamed(const char* name) {
  for (const TUnitAttributes& t : UnitTypes)
    if (t.name == name) return t;
  Fault(std::string("no unit type ") + name + " in " + UnitTypesFile);
}

struct TMix {
  const TUnitAttributes* type;
  int weight;
};
std::vector<TMix> MobileMix;
const TUnitAttributes* Crate = nullptr;

const TUnitAttributes& RandomMobileType() {
  int total = 0;
  for (const TMix& m : MobileMix) total += m.weight;
  int r = RandomInt(0, total - 1);
  for (const TMix& m : MobileMix) {
    if (r < m.weight) return *m.type;
    r -= m.weight;
  }
  return *MobileMix.front().type;
}

const TRegion& HomeOf(int team) { return team == Team1 ? Home1 : Home2; }
bool Mobile(const TUnit& u) { return !u.Attributes.isbuilding; }

int32_t IndexOf(const TUnit* u) {
  for (size_t i = 0; i < Units.size(); ++i)
    if (Units[i].get() == u) return static_cast<int32_t>(i);
  return -1;
}

// A unit of the type on a free random cell of the team's home; false when
// none was found in a few tries (the home is crowded: next update).
bool Spawn(int team, const TUnitAttributes& type) {
  const TRegion& r = HomeOf(team);
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int cx = RandomInt(r.x0, r.x1 - 1), cy = RandomInt(r.y0, r.y1 - 1);
    if (!CanPlace(type.size, cx, cy)) continue;
    CreateUnit(cx * CellSize + 8, cy * CellSize + 8, type, team);
    ++Minute.created;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Checks

// Every reference to a unit names a live one: the selection, the groups, the
// current and queued orders and, when tiles is set, the map grid.
void CheckReferences(bool tiles) {
  std::unordered_set<const TUnit*> live;
  live.reserve(Units.size() * 2);
  for (const auto& u : Units) {
    if (u->Dead) Fault("a dead unit is still in Units after the update");
    live.insert(u.get());
  }
  auto check = [&](const TUnit* p, const char* where) {
    if (p && !live.count(p)) Fault(std::string(where) + " names a unit that is no longer alive");
  };
  for (const TUnit* p : Selection) check(p, "the selection");
  for (const auto& g : Groups)
    for (const TUnit* p : g) check(p, "a group");
  for (const auto& u : Units) {
    if (u->CurrentOrder.Kind >= OrderFollow && u->CurrentOrder.Kind <= OrderCast)
      check(u->CurrentOrder.Target, "a current order");
    for (int32_t i = 0; i < u->Orders.Count(); ++i) check(u->Orders.At(i).Target, "a queued order");
  }
  if (tiles)
    for (const TMapTile& t : Map.Tiles) check(t.Occupant, "a map tile");
}

// ---------------------------------------------------------------------------
// One game second's actions

struct TTeamView {
  std::vector<TUnit*> mobile;
  std::vector<TUnit*> buildings;
  std::vector<TUnit*> unfinished;
};

std::array<TTeamView, 2> Teams;
TTeamView& ViewOf(int team) { return Teams[team == Team1 ? 0 : 1]; }

void TakeViews() {
  for (auto& t : Teams) t = TTeamView{};
  for (const auto& u : Units) {
    if (u->Dead) continue;
    TTeamView& v = ViewOf(u->Owner);
    if (Mobile(*u)) {
      v.mobile.push_back(u.get());
    } else {
      v.buildings.push_back(u.get());
      if (u->UnderConstruction) v.unfinished.push_back(u.get());
    }
  }
}

// The nearest live unit of a few drawn from the list; null when none.
TUnit* NearestOfSample(const TUnit& from, const std::vector<TUnit*>& list, int samples) {
  TUnit* best = nullptr;
  int32_t bestD = 0;
  for (int k = 0; k < samples && !list.empty(); ++k) {
    TUnit* c = list[static_cast<size_t>(RandomInt(0, static_cast<int>(list.size()) - 1))];
    if (c->Dead || c == &from) continue;
    const int32_t d = CellDistance(from, *c);
    if (!best || d < bestD) best = c, bestD = d;
  }
  return best;
}

Order MoveOrder(TgridPoint cell) {
  Order o;
  o.Kind = OrderMove;
  o.Cell = cell;
  return o;
}

void Give(TUnit& u, uint8_t kind, TUnit* target) {
  Order o;
  o.Kind = kind;
  o.Target = target;
  SetOrder(u, o);
}

// Workers: finish the team's buildings, place new ones under the cap (the
// oldest finished one is demolished with the Delete key when at the cap).
void BuildingDuty(int team, int second) {
  TTeamView& v = ViewOf(team);
  std::vector<TUnit*> idle;  // a worker given an order becomes null
  for (TUnit* u : v.mobile)
    if (!u->Dead && u->Attributes.repairer && u->CurrentOrder.Kind == OrderNone) idle.push_back(u);
  if (idle.empty()) return;
  std::shuffle(idle.begin(), idle.end(), Rng);
  size_t next = 0;
  // Two workers for each unfinished building, at most. A unit-targeted order
  // stops the worker near the first corner of its route, and a building never
  // moves, so its route is never refreshed: as a player would, click again
  // every 5 s for a worker out of reach.
  for (TUnit* b : v.unfinished) {
    if (b->Dead) continue;
    int workers = 0;
    for (TUnit* u : v.mobile)
      if (u->CurrentOrder.Kind == OrderBuild && u->CurrentOrder.Target == b) {
        ++workers;
        if ((second + u->Id) % 5 == 0 && CellDistance(*u, *b) > b->Attributes.size + 1) Give(*u, OrderBuild, b);
      }
    for (size_t k = next; workers < 2 && k < idle.size(); ++k)
      if (idle[k] && CellDistance(*idle[k], *b) <= 20) {
        Give(*idle[k], OrderBuild, b);
        idle[k] = nullptr;
        ++workers;
      }
  }
  while (next < idle.size() && !idle[next]) ++next;
  if (next >= idle.size()) return;
  if (static_cast<int>(v.buildings.size()) >= BuildingCap) {
    for (TUnit* b : v.buildings)
      if (!b->Dead && !b->UnderConstruction) {
        ClearSelection();
        AddToSelection(IndexOf(b));
        KeyCommand(VK::Delete);
        break;
      }
    return;
  }
  // Near the worker, so that its route is short.
  TUnit& worker = *idle[next];
  const int32_t index = IndexOf(&worker);
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int cx = std::clamp(worker.Cell.x + RandomInt(-8, 8), 16, MapCells - 17);
    const int cy = std::clamp(worker.Cell.y + RandomInt(-8, 8), 16, MapCells - 17);
    const size_t before = Units.size();
    if (second % 2 == 0) {
      // The player's way: 'S' with the worker selected, then a left press.
      ClearSelection();
      AddToSelection(index);
      KeyCommand('S');
      Mouse.GroundX = cx * CellSize + 8;
      Mouse.GroundY = cy * CellSize + 8;
      LeftButtonDown();
      Mouse.Dragging = false;
      if (Mouse.Placing) RightButtonDown();  // the place was taken: cancel
    } else if (CanPlace(Crate->size, cx, cy)) {
      TUnit& b = CreateUnit(cx * CellSize, cy * CellSize, *Crate, team);
      Give(worker, OrderBuild, &b);
    }
    if (Units.size() > before) {
      ++Minute.created;
      ++Minute.placed;
      return;
    }
  }
}

// A free cell within spread cells of (x, y), kept off the border; the last
// one drawn when none of a few is free.
TgridPoint FreeCellNear(int32_t x, int32_t y, int spread) {
  TgridPoint c{};
  for (int attempt = 0; attempt < 8; ++attempt) {
    c = {std::clamp(x + RandomInt(-spread, spread), 16, MapCells - 17),
         std::clamp(y + RandomInt(-spread, spread), 16, MapCells - 17)};
    if (CanPlace(1, c.x, c.y)) break;
  }
  return c;
}

// Idle mobile units: attack the nearest of a few enemies (now and then a
// building) or follow a friend while the team has fewer than ChaserCap
// chasers; otherwise patrol to a free cell of the middle ground.
void IdleOrders(int team) {
  TTeamView& own = ViewOf(team);
  TTeamView& foe = ViewOf(team == Team1 ? Team2 : Team1);
  int chasers = 0;
  for (const TUnit* u : own.mobile)
    chasers += u->CurrentOrder.Kind == OrderAttack || u->CurrentOrder.Kind == OrderFollow;
  for (TUnit* u : own.mobile) {
    if (u->Dead || u->CurrentOrder.Kind != OrderNone) continue;
    if (chasers < ChaserCap) {
      TUnit* t = nullptr;
      uint8_t kind = OrderAttack;
      if (RandomReal() < 0.1) {
        t = NearestOfSample(*u, own.mobile, 3);
        kind = OrderFollow;
      } else if (RandomReal() < 0.1 && !foe.buildings.empty()) {
        t = NearestOfSample(*u, foe.buildings, 2);
      } else {
        t = NearestOfSample(*u, foe.mobile, 6);
      }
      if (t) {
        Give(*u, kind, t);
        ++chasers;
        continue;
      }
    }
    SetOrder(*u, MoveOrder(FreeCellNear(MapCells / 2, u->Cell.y, 40)));
  }
}

// A unit within range cells of the caster that the ability accepts, from a
// scan of the grid starting at a random corner; null when none.
TUnit* CastTarget(TUnit& caster, const TAbility& a) {
  if (a.target == "Self") return &caster;
  const int32_t range = std::max(a.range, 1);
  const int32_t ox = RandomInt(-range, range), oy = RandomInt(-range, range);
  for (int32_t i = 0; i <= 2 * range; ++i)
    for (int32_t j = 0; j <= 2 * range; ++j) {
      const int32_t x = caster.Cell.x + (ox + i + range) % (2 * range + 1) - range;
      const int32_t y = caster.Cell.y + (oy + j + range) % (2 * range + 1) - range;
      if (!Map.Inside(x, y)) continue;
      TUnit* t = Map.Tile(x, y).Occupant;
      if (!t || t->Dead) continue;
      const bool enemy = t->Owner != caster.Owner;
      if ((a.target == "Ennemy") == enemy) return t;
    }
  return nullptr;
}

void CountCast(const TUnit& caster, double mpBefore) {
  if (caster.MP < mpBefore) ++Minute.casts;
}

// Abilities: Cast for most, F4 and the 'A' key with a left release for some
// Zerglings (the player's ways).
void Casting() {
  for (int k = 0; k < CastsPerSecond; ++k) {
    TTeamView& v = Teams[static_cast<size_t>(k % 2)];
    if (v.mobile.empty()) continue;
    TUnit& c = *v.mobile[static_cast<size_t>(RandomInt(0, static_cast<int>(v.mobile.size()) - 1))];
    if (c.Dead || c.Attributes.spells.empty()) continue;
    const double mp = c.MP;
    if (c.Attributes.name == CreatureTypeName && k < 4) {
      const int32_t index = IndexOf(&c);
      ClearSelection();
      AddToSelection(index);
      if (k % 2 == 0) {
        KeyCommand(VK::F4);
      } else if (c.Attributes.spells.size() > 1) {
        TUnit* t = CastTarget(c, *c.Attributes.spells[1]);
        if (!t) continue;
        KeyCommand('A');
        Mouse.Hits = {t->Id};
        Mouse.Hovering = true;
        LeftButtonDown();
        LeftButtonUp();
        Mouse.Hits.clear();
        Mouse.Hovering = false;
        Mouse.AbilityTargeting = false;
      }
      CountCast(c, mp);
      continue;
    }
    const TAbility& a =
        *c.Attributes.spells[static_cast<size_t>(RandomInt(0, static_cast<int>(c.Attributes.spells.size()) - 1))];
    TUnit* t = CastTarget(c, a);
    if (!t) continue;
    Cast(c, *t, a);
    CountCast(c, mp);
  }
}

// Shift-queued waypoints for the selection (right presses, Shift held) until
// every queue refuses one more.
void QueueSelectionToLimit(const TUnit& around) {
  int before = 0;
  for (const TUnit* u : Selection) before += u->Orders.Count();
  Mouse.Hits.clear();
  Mouse.Hovering = false;
  Press(VK::Shift, true);
  const int32_t capacity = Selection.empty() ? 0 : Selection.front()->Orders.Capacity();
  for (int32_t k = 0; k <= capacity; ++k) {
    const TgridPoint c = FreeCellNear(around.Cell.x, around.Cell.y, 20);
    Mouse.GroundX = c.x * CellSize + 8;
    Mouse.GroundY = c.y * CellSize + 8;
    RightButtonDown();
  }
  Press(VK::Shift, false);
  int after = 0;
  for (const TUnit* u : Selection) {
    after += u->Orders.Count();
    if (u->CurrentOrder.Kind == OrderNone || u->Attributes.isbuilding) continue;
    if (u->Orders.Count() == u->Orders.Capacity())
      ++Minute.fullQueues;
    else
      Fault("a queue is not full after more Shift-orders than its capacity");
  }
  Minute.queued += after - before;
}

// Groups of the local player's units: store 12 (Ctrl), add 12 more (Shift),
// recall another group (the key alone), send it to attack an enemy under the
// pointer and queue waypoints to the limit.
void GroupDrill(int second) {
  TTeamView& own = ViewOf(Team1);
  TTeamView& foe = ViewOf(Team2);
  if (own.mobile.size() < 24 || foe.mobile.empty()) return;
  const int g = second % 10;
  auto pick12 = [&] {
    ClearSelection();
    for (int k = 0; k < 12; ++k) {
      TUnit* u = own.mobile[static_cast<size_t>(RandomInt(0, static_cast<int>(own.mobile.size()) - 1))];
      if (!u->Dead) AddToSelection(IndexOf(u));
    }
  };
  pick12();
  Press(VK::LControl, true);
  KeyCommand('0' + g);
  Press(VK::LControl, false);
  if (Groups[static_cast<size_t>(g)] != Selection) Fault("Ctrl+digit did not store the selection");
  pick12();
  Press(VK::Shift, true);
  KeyCommand('0' + g);
  Press(VK::Shift, false);
  ++Minute.groupsStored;

  const int r = (g + 3) % 10;
  if (Groups[static_cast<size_t>(r)].empty()) return;
  KeyCommand('0' + r);
  if (Selection != Groups[static_cast<size_t>(r)]) Fault("the digit did not recall the group");
  ++Minute.recalls;
  TUnit* enemy = nullptr;
  for (int k = 0; k < 8 && !enemy; ++k) {
    TUnit* e = foe.mobile[static_cast<size_t>(RandomInt(0, static_cast<int>(foe.mobile.size()) - 1))];
    if (!e->Dead) enemy = e;
  }
  if (!enemy) return;
  Mouse.Hits = {enemy->Id};
  Mouse.Hovering = true;
  Mouse.GroundX = static_cast<int32_t>(enemy->Position.x);
  Mouse.GroundY = static_cast<int32_t>(enemy->Position.y);
  RightButtonDown();
  QueueSelectionToLimit(*enemy);
}

// The other team's queues, through QueueOrder directly.
void QueueTeam2() {
  TTeamView& v = ViewOf(Team2);
  for (int k = 0; k < Team2QueuesPerSecond && !v.mobile.empty(); ++k) {
    TUnit& u = *v.mobile[static_cast<size_t>(RandomInt(0, static_cast<int>(v.mobile.size()) - 1))];
    if (u.Dead || u.CurrentOrder.Kind == OrderNone) continue;
    const int32_t before = u.Orders.Count();
    for (int32_t n = before; n <= u.Orders.Capacity(); ++n)
      QueueOrder(u, MoveOrder(FreeCellNear(u.Cell.x, u.Cell.y, 20)));
    if (u.Orders.Count() != u.Orders.Capacity()) Fault("QueueOrder did not fill the queue to its capacity");
    Minute.queued += u.Orders.Count() - before;
    ++Minute.fullQueues;
  }
}

// ---------------------------------------------------------------------------
// After every update

void AfterUpdate() {
  int mobile[2] = {0, 0};
  for (const auto& u : Units) {
    if (Mobile(*u)) {
      ++mobile[u->Owner == Team1 ? 0 : 1];
    } else if (!u->UnderConstruction && FinishedIds.insert(u->Id).second) {
      ++Minute.built;
    }
  }
  // Top the teams up, a few per update.
  for (int t = 0; t < 2; ++t)
    for (int n = 0; mobile[t] < TeamSize && n < 25; ++n)
      if (Spawn(t == 0 ? Team1 : Team2, RandomMobileType())) ++mobile[t];
}

void GameSecond(int second) {
  TakeViews();
  BuildingDuty(Team1, second);
  BuildingDuty(Team2, second);
  IdleOrders(Team1);
  IdleOrders(Team2);
  Casting();
  GroupDrill(second);
  QueueTeam2();
}

// ---------------------------------------------------------------------------
// Measurements

long ResidentKb() {
  std::ifstream f("/proc/self/statm");
  long size = 0, resident = 0;
  f >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Lines of the log holding text (the route computations: "end path").
long CountLines(const char* path, const char* text) {
  std::ifstream f(path, std::ios::binary);
  long n = 0;
  for (std::string line; std::getline(f, line);) n += line.find(text) != std::string::npos;
  return n;
}

long FileKb(const char* path) {
  std::error_code ec;
  const auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<long>(n / 1024);
}

int Run(const std::filesystem::path& gameDir, int minutes) {
  std::filesystem::current_path(gameDir);
  SetUpWorld(HostTeam);
  // The log grows by every waypoint: keep it out of the game folder.
  std::string templ = (std::filesystem::temp_directory_path() / "zabu-soak-XXXXXX").string();
  if (!mkdtemp(templ.data())) Fault("cannot create a scratch directory");
  const std::filesystem::path scratch = templ;
  std::filesystem::current_path(scratch);
  OpenLog();

  Platform.KeyDown = SoakKeyDown;
  ResetPointer();
  InstallSelectionHooks();
  GameUnitDied = UnitDied;
  UnitDied = SoakUnitDied;

  MobileMix = {{&TypeNamed("Zergling"), 35},
               {&TypeNamed("Spitter"), 20},
               {&TypeNamed("Scout"), 15},
               {&TypeNamed("Drone"), 20},
               {&TypeNamed("Ultralisk"), 10}};
  Crate = &TypeNamed("Supply Crate");

  TickSource = SoakTicks;
  FakeTicks = 1000000;
  const int64_t start = FakeTicks;
  StartFrameClock();

  for (int team : {Team1, Team2})
    for (int n = 0; n < TeamSize;)
      if (Spawn(team, RandomMobileType())) ++n;
  Minute = TCounts{};

  std::printf("soak: %d game minutes, %d updates per second, %d units per team, game folder %s\n", minutes,
              UpdatesPerSecond, TeamSize, gameDir.c_str());
  std::printf("%6s %10s %6s %6s %7s %6s %6s %6s %7s %7s %6s %6s %7s %8s %7s\n", "minute", "rss_kb", "live", "kills",
              "created", "placed", "casts", "built", "queued", "full", "stored", "recall", "routes", "log_kb",
              "wall_s");
  std::fflush(stdout);

  std::vector<long> rss;
  std::vector<size_t> live;
  const auto wallStart = std::chrono::steady_clock::now();
  auto minuteStart = wallStart;
  int64_t update = 0;
  for (int m = 1; m <= minutes; ++m) {
    for (int s = 0; s < 60; ++s) {
      const int second = (m - 1) * 60 + s;
      for (int k = 0; k < UpdatesPerSecond; ++k) {
        ++update;
        FakeTicks = start + update * 1000 / UpdatesPerSecond;
        TickFrameClock();
        UpdateGame();
        CheckReferences(k == 0);
        AfterUpdate();
        if (k == 0) GameSecond(second);
      }
    }
    const auto now = std::chrono::steady_clock::now();
    rss.push_back(ResidentKb());
    live.push_back(Units.size());
    const long logKb = FileKb(LogFileName);
    const long routes = CountLines(LogFileName, "Debug: end path");
    std::printf("%6d %10ld %6zu %6d %7d %6d %6d %6d %7d %7d %6d %6d %7ld %8ld %7.1f\n", m, rss.back(), live.back(),
                Minute.kills, Minute.created, Minute.placed, Minute.casts, Minute.built, Minute.queued,
                Minute.fullQueues, Minute.groupsStored, Minute.recalls, routes, logKb,
                std::chrono::duration<double>(now - minuteStart).count());
    std::fflush(stdout);
    minuteStart = now;
    Minute = TCounts{};
    OpenLog();  // restart the log: its size is on disk, not in memory
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

  bool ok = true;
  double worst = 0;
  for (size_t i = 1; i < rss.size(); ++i)
    worst = std::max(worst, std::fabs(double(rss[i]) - double(rss[0])) / double(rss[0]));
  if (worst > RssTolerance) ok = false;
  const auto [lo, hi] = std::minmax_element(live.begin(), live.end());
  if (*lo < LiveLow || *hi > LiveHigh) ok = false;
  std::printf(
      "verdict: %s  rss: largest change from minute 1 %.2f%% (limit %.0f%%)  live units: %zu .. %zu "
      "(band %zu .. %zu)  wall %.0f s\n",
      ok ? "PASS" : "FAIL", worst * 100, RssTolerance * 100, *lo, *hi, LiveLow, LiveHigh, wall);

  // Leave nothing behind for the leak check: the world's containers go first.
  UnitDied = nullptr;
  ResetWorld();
  TickSource = SystemTicks;
  Platform = HeadlessPlatform;
  std::filesystem::current_path(gameDir);
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path gameDir = ZABU_GAME_DIR;
  int minutes = 10;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--minutes" && i + 1 < argc)
      minutes = std::max(1, std::atoi(argv[++i]));
    else
      gameDir = a;
  }
  try {
    return Run(std::filesystem::absolute(gameDir), minutes);
  } catch (const std::exception& e) {
    std::printf("FAULT: error raised: %s\n", e.what());
    return 2;
  }
}
