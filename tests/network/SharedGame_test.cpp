// Shared games between real copies: each copy is a child process with the
// game's own world, definitions, endpoint, client table, frame poll and turn
// runner, on its own loopback address (127.0.0.2, .3, .4: every 127.x.y.z is
// this machine) and a port nobody holds. The host makes an army for three
// players; the others join it and every copy's player gives orders to its own
// units at random. Every copy logs its world hash at the report turns; the
// test compares them turn by turn.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>

#include "NetFixture.h"
#include "base/FConsole.h"
#include "base/FFPS.h"
#include "base/FLogs.h"
#include "map/Fmap.h"
#include "network/FLockstep.h"
#include "world/FCommands.h"
#include "world/FUnit.h"
#include "world/FUnitLoad.h"
#include "world/FUnit_local.h"

namespace {

namespace fs = std::filesystem;

std::string CopyAddress(int k) { return "127.0.0." + std::to_string(2 + k); }

// The copies play in real time; unoptimised and sanitized, a copy's steps
// take longer than the turns they stand for, so every time of a plan is
// stretched there.
#ifdef ZABU_SLOW_BUILD
constexpr double TimeScale = 3;
#else
constexpr double TimeScale = 1;
#endif

struct TCopyPlan {
  int Index = 0;          // 0 hosts; the others join it
  double JoinAt = 0;      // s after start
  double Seconds = 10;    // how long the copy plays
  double Loss = 0;        // share of the shared game's datagrams it drops on sending
  int DelayMs = 0;        // and how long it holds the others before sending them
  double CorruptAt = -1;  // s: the copy damages its own world once (a divergence)
  double QuitAt = -1;     // s: the copy quits with its leave request
  bool Silent = false;    // with QuitAt: vanishes without a word
  bool Legacy = false;    // a copy that speaks only the nine basic kinds
  int JunkPerSecond = 0;  // not a copy: an attacker sending the host junk from JoinAt to Seconds
  // Plays on past Seconds (at most three times as long) until it is settled,
  // then leaves: a member once the host's world has replaced its own and it
  // has reported a hash after that; the host once no copy is left in its
  // game. For plans whose end is a state, not a time (a slow build's copies
  // get there late).
  bool UntilSettled = false;
};

// -------------------------------------------------------------------------
// Inside a child

// The link this copy sends the shared game's datagrams over: some are lost,
// the others held back a while (so they also overtake one another less
// than on a real link, but arrive late and in bursts).
std::mt19937 LossRandom;
double LossShare = 0;
int DelayMs = 0;
struct THeld {
  double Due;
  std::string Address;
  std::vector<uint8_t> Bytes;
};
std::deque<THeld> Held;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void LossySend(const std::string& address, std::span<const uint8_t> bytes) {
  if (std::uniform_real_distribution<double>(0, 1)(LossRandom) < LossShare) return;
  Held.push_back({Now() + DelayMs / 1000.0, address, {bytes.begin(), bytes.end()}});
}

void SendHeld() {
  while (!Held.empty() && Held.front().Due <= Now()) {
    NetworkSendQuiet(Held.front().Address, Held.front().Bytes.data(), Held.front().Bytes.size());
    Held.pop_front();
  }
}

// A command of this copy's player for its own units, as the mouse gives them.
void PlayerCommand(std::mt19937& random) {
  std::vector<int32_t> own, others;
  for (const auto& u : Units)
    if (!u->Attributes.isbuilding) (u->Owner == PlayerId ? own : others).push_back(u->Id);
  if (own.empty()) return;
  TCommand c;
  c.Kind = TCommandKind::Order;
  c.Player = PlayerId;
  for (int i = 0; i < 4; ++i) c.Units.push_back(own[random() % own.size()]);
  c.Queue = random() % 4 == 0;
  if (!others.empty() && random() % 3 == 0) c.Target = others[random() % others.size()];
  c.Cell = {140 + static_cast<int32_t>(random() % 40), 140 + static_cast<int32_t>(random() % 40)};
  if (random() % 10 == 0) {
    c.Kind = TCommandKind::Cast;
    c.Units = {own[random() % own.size()]};
    c.Target = c.Units[0];
    c.Value = 0;
  }
  SubmitCommand(c);
}

// A copy of another program that speaks only the nine kinds: it joins the
// host, chats and asks for a unit near the end, and writes down the relays it
// receives ("chat <text>", "unit <x> <y> <type> <owner>") to console.txt.
[[noreturn]] void LegacyMain(const TCopyPlan& plan, const fs::path& dir) {
  TRawPeer peer(CopyAddress(plan.Index).c_str(), NetworkPort);
  const std::string host = CopyAddress(0);
  std::ofstream out(dir / "console.txt");
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  int32_t slot = -1;
  bool joined = false, spoke = false;
  while (elapsed() < plan.Seconds) {
    if (!joined && elapsed() >= plan.JoinAt) {
      peer.Send(EncodeJoin({.Address = CopyAddress(plan.Index), .Race = 1}), host.c_str());
      joined = true;
    }
    if (slot >= 0 && !spoke && elapsed() >= plan.Seconds - 3) {
      peer.Send(EncodeChat(ChatRequest, {slot, "hello from the nine kinds"}), host.c_str());
      peer.Send(EncodeCreateUnit(CreateUnitRequest, {150 * 16 + 8, 120 * 16 + 8, 0, slot + 1}), host.c_str());
      spoke = true;
    }
    uint8_t buffer[2048];
    const ssize_t n = recv(peer.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) {
      usleep(2000);
      continue;
    }
    const std::span<const uint8_t> d(buffer, static_cast<size_t>(n));
    const auto kind = DatagramKind(d);
    if (!kind) continue;
    if (*kind == ClientNumberNotice) {
      if (auto m = DecodeClientNumber(d)) slot = m->Slot;
    } else if (*kind == ChatRelay) {
      if (auto m = DecodeChat(d)) out << "chat " << m->Text << "\n";
    } else if (*kind == CreateUnitRelay) {
      if (auto m = DecodeCreateUnit(d))
        out << "unit " << m->X << " " << m->Y << " " << m->UnitType << " " << m->Owner << "\n";
    } else if (*kind >= FirstSessionKind) {
      out << "extension " << *kind << "\n";  // never sent to it: it never said Hello
    }
  }
  out << "slot " << slot << "\n";
  out.close();
  _exit(0);
}

// An attacker on the host's network: datagrams of random bytes and lengths,
// some with the kind codes of the game, at a steady rate.
[[noreturn]] void JunkMain(const TCopyPlan& plan) {
  TRawPeer peer(CopyAddress(plan.Index).c_str());
  const std::string host = CopyAddress(0);
  std::mt19937 random(99);
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  long sent = 0;
  while (elapsed() < plan.Seconds) {
    if (elapsed() < plan.JoinAt || sent >= static_cast<long>((elapsed() - plan.JoinAt) * plan.JunkPerSecond)) {
      usleep(1000);
      continue;
    }
    std::vector<uint8_t> d(random() % 1100);
    for (auto& b : d) b = static_cast<uint8_t>(random());
    if (d.size() >= 4 && random() % 2) {
      d[0] = static_cast<uint8_t>(1 + random() % 20);
      d[1] = d[2] = d[3] = 0;
    }
    try {
      peer.Send(d, host.c_str());
    } catch (const std::exception&) {
      // a full socket buffer: the datagram is lost, as on a real link
    }
    ++sent;
  }
  _exit(0);
}

[[noreturn]] void CopyMain(const TCopyPlan& plan, uint16_t port, const fs::path& dir) {
  fs::create_directories(dir);
  if (plan.Legacy || plan.JunkPerSecond) NetworkPort = port;
  if (plan.Legacy) LegacyMain(plan, dir);
  if (plan.JunkPerSecond) JunkMain(plan);
  fs::current_path(dir);
  OpenLog();
  LoadAbilities(ZABU_SOURCE_DIR "/game/Data/abilities.xml");
  LoadUnitTypes(ZABU_SOURCE_DIR "/game/Data/units.xml");
  ResetWorld();
  InitMap(MapCells, MapCells);
  CreatePathSearch(MapCells, MapCells);
  PlayerId = 1;
  NetWorld = GameNetWorld;
  SessionNet = GameSessionNet;
  SessionNet.Send = LossySend;
  LossShare = plan.Loss;
  DelayMs = plan.DelayMs;
  LossRandom.seed(static_cast<uint32_t>(100 + plan.Index));
  NetworkPort = port;
  if (!ParseAddress(CopyAddress(plan.Index), NetworkBindAddress)) _exit(3);
  StartFrameClock();
  StartNetwork();
  if (NetworkSocket < 0) _exit(4);
  std::mt19937 random(static_cast<uint32_t>(7 + plan.Index));
  if (plan.Index == 0) {
    // The host's army: 90 creatures of three players in the middle of the map.
    for (int i = 0; i < 90; ++i) {
      const TUnitAttributes& t = UnitTypes[static_cast<size_t>(i % 4 == 3 ? 5 : i % 4)];
      for (int tries = 0; tries < 100; ++tries) {
        const int32_t x = 140 + static_cast<int32_t>(random() % 40), y = 140 + static_cast<int32_t>(random() % 40);
        if (!CanPlace(t.size, x, y)) continue;
        CreateUnit(x * 16 + 8, y * 16 + 8, t, 1 + i % 3);
        break;
      }
    }
  }
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  bool joined = false, corrupted = false;
  double nextCommand = 1;
  int32_t repairedAt = -1;  // the turn the host's world replaced this copy's
  auto settled = [&] {
    if (plan.Index == 0) {
      for (int k = 1; k < 8; ++k)
        if (IsSessionMember(CopyAddress(k))) return false;
      return true;
    }
    if (repairedAt < 0)
      for (const std::string& line : ConsoleLines)
        if (line.find("The host's world replaces this copy's again") != std::string::npos) repairedAt = SessionTurn();
    return repairedAt >= 0 && SessionTurn() > (repairedAt / HashEvery + 1) * HashEvery;
  };
  while (elapsed() < plan.Seconds || (plan.UntilSettled && elapsed() < 3 * plan.Seconds && !settled())) {
    TickFrameClock();
    PollNetwork();
    AdvanceWorld();
    SendHeld();
    if (plan.Index > 0 && !joined && elapsed() >= plan.JoinAt) {
      ServerAddress = CopyAddress(0);
      OwnAddress = CopyAddress(plan.Index);
      SendJoinRequest(ServerAddress, OwnAddress);
      joined = true;
    }
    if ((plan.Index == 0 || InSharedGame()) && elapsed() >= nextCommand) {
      PlayerCommand(random);
      nextCommand = elapsed() + 0.3 + (random() % 100) / 200.0;
    }
    if (!corrupted && plan.CorruptAt >= 0 && elapsed() >= plan.CorruptAt && !Units.empty()) {
      // A change that lasts: a point of hit points lost would regenerate
      // within a second, usually before the next hash report.
      Units.front()->Defense += 1;
      WriteLog("Corrupted the world on purpose", 0);
      corrupted = true;
    }
    if (plan.QuitAt >= 0 && elapsed() >= plan.QuitAt) {
      if (!plan.Silent) {
        LeaveSession();
        SendLeaveRequest(ServerAddress, OwnAddress);
      }
      _exit(0);
    }
    usleep(3000);
  }
  // The console's last lines and the units, for the test to read.
  std::ofstream f("console.txt");
  for (int i = ConsoleLineCount - 1; i >= 0; --i)
    if (!ConsoleLines[static_cast<size_t>(i)].empty()) f << ConsoleLines[static_cast<size_t>(i)] << "\n";
  f << "units " << Units.size() << "\n";
  for (const auto& u : Units) f << "unit owner " << u->Owner << " cell " << u->Cell.x << " " << u->Cell.y << "\n";
  f.close();
  if (plan.UntilSettled && plan.Index > 0) {  // the host need not wait 10 s to drop it
    LeaveSession();
    SendLeaveRequest(ServerAddress, OwnAddress);
  }
  _exit(0);
}

// -------------------------------------------------------------------------
// In the test process

struct TCopyResult {
  std::map<int32_t, std::string> Hashes;  // turn -> hash, from the log
  std::string Log, Console;
};

TCopyResult ReadCopy(const fs::path& dir) {
  TCopyResult r;
  std::ifstream log(dir / "Logs/log.txt");
  std::stringstream all;
  all << log.rdbuf();
  r.Log = all.str();
  static const std::regex line(R"(World hash at turn (\d+): ([0-9a-f]+))");
  for (auto it = std::sregex_iterator(r.Log.begin(), r.Log.end(), line); it != std::sregex_iterator(); ++it)
    r.Hashes[std::stoi((*it)[1])] = (*it)[2];
  std::ifstream console(dir / "console.txt");
  std::stringstream c;
  c << console.rdbuf();
  r.Console = c.str();
  return r;
}

// Plays the copies to the end (bounded) and reads what each logged.
std::vector<TCopyResult> Play(const std::vector<TCopyPlan>& plans) {
  const uint16_t port = FreeUdpPort();
  const fs::path root = fs::temp_directory_path() / ("zabu-shared-" + std::to_string(getpid()));
  fs::remove_all(root);
  std::vector<pid_t> pids;
  for (TCopyPlan p : plans) {
    p.JoinAt *= TimeScale;
    p.Seconds *= TimeScale;
    if (p.CorruptAt >= 0) p.CorruptAt *= TimeScale;
    if (p.QuitAt >= 0) p.QuitAt *= TimeScale;
    const pid_t pid = fork();
    if (pid == 0) CopyMain(p, port, root / std::to_string(p.Index));
    pids.push_back(pid);
  }
  for (size_t i = 0; i < pids.size(); ++i) {
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::seconds(static_cast<int>(plans[i].Seconds * TimeScale * (plans[i].UntilSettled ? 3 : 1)) + 60);
    int status = 0;
    while (waitpid(pids[i], &status, WNOHANG) != pids[i]) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pids[i], SIGKILL);
        waitpid(pids[i], &status, 0);
        ADD_FAILURE() << "copy " << i << " did not end";
        break;
      }
      usleep(20000);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "copy " << i << " status " << status;
  }
  std::vector<TCopyResult> results;
  for (const TCopyPlan& p : plans) results.push_back(ReadCopy(root / std::to_string(p.Index)));
  fs::remove_all(root);
  return results;
}

// The turns both copies reported, and how many of them agree.
std::pair<int, int> Compare(const TCopyResult& a, const TCopyResult& b, int32_t from = 0) {
  int common = 0, equal = 0;
  for (const auto& [turn, hash] : a.Hashes) {
    if (turn < from) continue;
    const auto it = b.Hashes.find(turn);
    if (it == b.Hashes.end()) continue;
    ++common;
    equal += it->second == hash;
  }
  return {common, equal};
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The hashes a copy reported, for failure messages.
std::string Hashes(const TCopyResult& r) {
  std::string s;
  for (const auto& [turn, hash] : r.Hashes) s += " " + std::to_string(turn) + ":" + hash.substr(0, 6);
  return s;
}

TEST(SharedGame, TwoCopiesPlayOneBattle) {
  const auto r = Play({{.Index = 0, .Seconds = 14}, {.Index = 1, .JoinAt = 1, .Seconds = 13}});
  const auto [common, equal] = Compare(r[0], r[1]);
  EXPECT_GE(common, 3) << r[1].Console;
  EXPECT_EQ(equal, common);
  EXPECT_TRUE(Has(r[1].Console, "Joined the shared game at turn ")) << r[1].Console;
  EXPECT_TRUE(Has(r[0].Console, "Player #1 joined the shared game at turn ")) << r[0].Console;
}

// 5 % of the shared game's datagrams lost on every link and the rest 50 ms
// late each way; a third copy joins after 8 s.
TEST(SharedGame, ThreeCopiesWithLossDelayAndANewcomer) {
  const auto r = Play({{.Index = 0, .Seconds = 22, .Loss = 0.05, .DelayMs = 50},
                       {.Index = 1, .JoinAt = 1, .Seconds = 22, .Loss = 0.05, .DelayMs = 50},
                       {.Index = 2, .JoinAt = 8, .Seconds = 22, .Loss = 0.05, .DelayMs = 50}});
  for (int k = 1; k <= 2; ++k) {
    const auto [common, equal] = Compare(r[0], r[static_cast<size_t>(k)]);
    EXPECT_GE(common, 2) << "copy " << k << "\n" << r[static_cast<size_t>(k)].Console;
    EXPECT_EQ(equal, common) << "copy " << k << "\nhost:" << Hashes(r[0])
                             << "\ncopy:" << Hashes(r[static_cast<size_t>(k)]);
  }
  EXPECT_TRUE(Has(r[2].Console, "Joined the shared game at turn ")) << r[2].Console;
}

// A copy whose world differs is told, and the host's world repairs it: every
// hash after the repair agrees again.
TEST(SharedGame, ADivergenceIsSaidAndRepaired) {
  const auto r = Play({{.Index = 0, .Seconds = 16, .UntilSettled = true},
                       {.Index = 1, .JoinAt = 1, .Seconds = 15, .CorruptAt = 5, .UntilSettled = true}});
  EXPECT_TRUE(Has(r[0].Log, "The game has diverged at turn "))
      << r[0].Console << "\nhost:" << Hashes(r[0]) << "\ncopy:" << Hashes(r[1]);
  EXPECT_TRUE(Has(r[1].Console, "The game has diverged at turn ")) << r[1].Console;
  EXPECT_TRUE(Has(r[1].Console, "The host's world replaces this copy's again at turn ")) << r[1].Console;
  // The last reported turns agree.
  ASSERT_FALSE(r[1].Hashes.empty());
  const int32_t last = r[1].Hashes.rbegin()->first;
  ASSERT_TRUE(r[0].Hashes.count(last));
  EXPECT_EQ(r[0].Hashes.at(last), r[1].Hashes.at(last));
}

// A member that leaves is dropped at once; one that vanishes holds the game
// a few seconds only (it fell behind), and the host never waits for it for good.
TEST(SharedGame, MembersThatLeaveOrVanish) {
  const auto r = Play({{.Index = 0, .Seconds = 20},
                       {.Index = 1, .JoinAt = 1, .Seconds = 20, .QuitAt = 4},
                       {.Index = 2, .JoinAt = 2, .Seconds = 20, .QuitAt = 4, .Silent = true}});
  EXPECT_TRUE(Has(r[0].Console, "Player #1 left the shared game")) << r[0].Console;
  EXPECT_TRUE(Has(r[0].Console, "Player #2 fell behind: dropped from the shared game")) << r[0].Console;
  // The host waited for the silent one until it dropped it, then ran on: it
  // reached turn 750 (12 s of turns) of its 20 s; a wait of 10 s would have
  // left it at 500.
  ASSERT_FALSE(r[0].Hashes.empty());
  EXPECT_GE(r[0].Hashes.rbegin()->first, 750) << Hashes(r[0]) << "\n" << r[0].Console;
}

// 5,000 junk datagrams a second at the host from another address for most
// of the game: the member stays in, the hashes agree, and the host keeps its
// pace (a frozen host would report far fewer turns).
TEST(SharedGame, AJunkFloodLeavesTheGameWhole) {
  const auto r = Play({{.Index = 0, .Seconds = 16},
                       {.Index = 1, .JoinAt = 1, .Seconds = 16},
                       {.Index = 2, .JoinAt = 3, .Seconds = 14, .JunkPerSecond = 5000}});
  const auto [common, equal] = Compare(r[0], r[1]);
  EXPECT_GE(common, 3) << r[1].Console;
  EXPECT_EQ(equal, common);
  EXPECT_FALSE(Has(r[0].Console, "dropped from the shared game")) << r[0].Console;
  EXPECT_TRUE(Has(r[0].Log, "Muted 127.0.0.4 for 10 s")) << "the flood never came";
  ASSERT_FALSE(r[0].Hashes.empty());
  EXPECT_GE(r[0].Hashes.rbegin()->first, 750) << Hashes(r[0]);
}

// A host that vanishes: its member plays on alone after 10 s, world kept.
TEST(SharedGame, AMemberWhoseHostVanishesPlaysOnAlone) {
  const auto r =
      Play({{.Index = 0, .Seconds = 20, .QuitAt = 4, .Silent = true}, {.Index = 1, .JoinAt = 1, .Seconds = 18}});
  EXPECT_TRUE(Has(r[1].Console, "The host is silent: this copy is its own host again, with its world")) << r[1].Console;
  EXPECT_TRUE(Has(r[1].Console, "units ")) << r[1].Console;
}

// A copy that speaks only the nine kinds joins a host that shares its world
// with a member: it still chats with both and creates units in both worlds,
// through the basic relays, and is never sent the extension's kinds.
TEST(SharedGame, ACopyOfTheNineKindsStillChatsAndCreatesUnits) {
  const auto r = Play({{.Index = 0, .Seconds = 12},
                       {.Index = 1, .JoinAt = 1, .Seconds = 12},
                       {.Index = 2, .JoinAt = 2, .Seconds = 10, .Legacy = true}});
  const std::string& legacy = r[2].Console;
  EXPECT_TRUE(Has(legacy, "slot 2")) << legacy;
  EXPECT_TRUE(Has(legacy, "chat hello from the nine kinds")) << legacy;
  EXPECT_TRUE(Has(legacy, "unit 2408 1928 0 3")) << legacy;
  EXPECT_FALSE(Has(legacy, "extension ")) << legacy;
  // The member shows the chat (the host relays to itself at 127.0.0.1, which
  // is not where this test's host listens).
  EXPECT_TRUE(Has(r[1].Console, "Player #2 says : hello from the nine kinds")) << r[1].Console;
  for (int k = 0; k < 2; ++k) EXPECT_TRUE(Has(r[static_cast<size_t>(k)].Console, "unit owner 3 cell 150 120")) << k;
  const auto [common, equal] = Compare(r[0], r[1]);
  EXPECT_GE(common, 2);
  EXPECT_EQ(equal, common);
}

}  // namespace
