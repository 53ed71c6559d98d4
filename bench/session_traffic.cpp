// Traffic and delays of a shared game, and what attacks on it cost, measured
// by hand (not run by the test command): a host with a battle of 1,000 units
// and one member on loopback (127.0.0.2 and 127.0.0.3, each a child process
// with the real endpoint, client table and turn runner), both players giving
// orders every second. Every scenario but "honest" adds an attacker, a third
// child bound to its own loopback address (127.0.0.4; hello-many 127.0.0.10
// to 127.0.0.39) on the game's port: either raw datagrams made with the
// protocol's own encoders, or a real copy of the game that misbehaves.
// Prints, per scenario, the bytes the attacker sent and the bytes sent back
// to it, the host's turns per second and resident memory, whether the honest
// member is still in with equal world hashes, and the member's delay from an
// order to its unit's first motion.
//   session_traffic [--seconds N] [--scenario NAME|all]   (20 s a scenario, never-load at least 38 s)
//   session_traffic N                                     (the honest game for N seconds)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/FConsole.h"
#include "base/FFPS.h"
#include "base/FLogs.h"
#include "map/Fmap.h"
#include "network/FLockstep.h"
#include "network/FNetSecurity.h"
#include "network/FNetWorld.h"
#include "network/FNetwork.h"
#include "network/FServer.h"
#include "network/FTransmit.h"
#include "world/FCommands.h"
#include "world/FUnitLoad.h"
#include "world/FUnit_local.h"
#include "world/FWorldState.h"

namespace {

namespace fs = std::filesystem;

double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

enum class TAttack { None, HelloFlood, HelloMany, Junk, Stall, NeverLoad, CommandFlood, Forged };

struct TScenario {
  const char* Name;
  TAttack Attack;
  double MinSeconds;  // the scenario needs at least this long
  bool RealCopy;      // the attacker is a copy of the game, not raw datagrams
};
constexpr TScenario Scenarios[] = {
    {"honest", TAttack::None, 0, false},
    {"hello-flood", TAttack::HelloFlood, 0, false},
    {"hello-many", TAttack::HelloMany, 0, false},
    {"junk", TAttack::Junk, 0, false},
    {"stall", TAttack::Stall, 0, true},
    {"never-load", TAttack::NeverLoad, 38, true},
    {"command-flood", TAttack::CommandFlood, 0, true},
    {"forged", TAttack::Forged, 0, false},
};

// The common timeline of one scenario, in seconds from its start.
constexpr double MemberJoinAt = 1;   // the honest member's join request
constexpr double MeasureFrom = 2.5;  // the member is in: turns and memory from here
constexpr double AttackAt = 3;       // the attacker begins
constexpr double HelloEvery = 0.1;   // hello-flood, hello-many: per source
constexpr double JunkRate = 5000;    // junk: datagrams a second
constexpr double ForgedRate = 300;   // forged: under the member's flood budget, so each one is read
constexpr int FloodCommandsPerFrame = 100;

const char* const CopyAddress[3] = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
const char* const RoleName[3] = {"host", "member", "attacker"};
// The attacker's player in the host's table (slot 2: the honest member has slot 1).
const std::string AttackerPlayer = "Player #2 ", MemberPlayer = "Player #1 ";

bool IsAttackerAddress(const std::string& address) {
  uint32_t a = 0;
  if (!ParseAddress(address, a)) return false;
  const uint32_t host = ntohl(a);
  const uint32_t last = host & 0xff;
  return (host >> 8) == 0x7f0000 && (last == 4 || (last >= 10 && last <= 39));
}

// Shared between the processes of one scenario (an anonymous shared mapping).
struct TShared {
  double start = 0, duration = 0;
  std::atomic<bool> hostReady{false};
  std::atomic<int> joinedAt100us{0};
  // Per copy (host, member, attacker copy): what it sent, both protocols.
  std::atomic<int64_t> bytes[3]{}, datagrams[3]{}, steadyBytes[3]{};
  // ... of which to the attacker's addresses, counted where it is sent.
  std::atomic<int64_t> toAttacker[3]{};
  // The attacker: what it sent, and (raw sockets) what reached it.
  std::atomic<int64_t> attackerSent{0}, attackerSentDatagrams{0};
  std::atomic<int64_t> attackerReceived{0}, attackerReceivedDatagrams{0};
  std::atomic<int64_t> acksWithheld{0}, commandsSubmitted{0};
  // The host over the measured interval.
  std::atomic<double> measureStart{0}, measureEnd{0};
  std::atomic<int32_t> turnStart{0}, turnEnd{0};
  std::atomic<int64_t> rssStart{0}, rssEnd{0};
  std::atomic<int64_t> mostCommandsWaiting{0}, mostTurnsKept{0};  // the host's, the largest seen
  std::atomic<bool> memberInAtHost{false}, memberInAtMember{false};
  // The attacker copy's join, and when the host dropped it (and why).
  std::atomic<double> attackerJoinSent{0}, attackerJoined{0}, attackerDropped{0};
  std::atomic<int32_t> turnAtDrop{0};
  std::atomic<int> dropReason{0};  // TDropReason
  std::atomic<double> memberDropped{0};
  // The flood guards of the host and the member.
  std::atomic<int64_t> guardDropped[2]{}, guardMutes[2]{};
  // The member's probe orders: when given, when its unit first moved on each copy.
  struct TProbe {
    std::atomic<int32_t> unit{-1};
    std::atomic<double> ordered{0};
    std::atomic<double> moved[2]{};
  } probes[64];
  std::atomic<int> probeCount{0};
};
TShared* Shared = nullptr;
int Me = 0;
TAttack Attack = TAttack::None;

double Elapsed() { return Seconds() - Shared->start; }

int64_t ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

void CountSent(const std::string& address, size_t n) {
  const auto size = static_cast<int64_t>(n);
  Shared->bytes[Me] += size;
  Shared->datagrams[Me] += 1;
  if (Elapsed() > 5 && Elapsed() <= Shared->duration) Shared->steadyBytes[Me] += size;
  if (IsAttackerAddress(address)) Shared->toAttacker[Me] += size;
  if (Me == 2) {
    Shared->attackerSent += size;
    Shared->attackerSentDatagrams += 1;
  }
}

// The shared game's sends; the never-load attacker withholds its acknowledgements.
void CountingSend(const std::string& address, std::span<const uint8_t> bytes) {
  if (Me == 2 && Attack == TAttack::NeverLoad && DatagramKind(bytes) == SessionAck) {
    Shared->acksWithheld += 1;
    return;
  }
  CountSent(address, bytes.size());
  NetworkSendQuiet(address, bytes.data(), bytes.size());
}

// The basic protocol's sends come through their console line ("N bytes sent to A").
void CountingSentLine(const std::string& line) {
  size_t n = 0;
  char address[64] = {};
  if (std::sscanf(line.c_str(), "%zu bytes sent to %63s", &n, address) == 2) CountSent(address, n);
}

// Lines said again and again (the host's "Waiting for ...") are printed once
// and counted, so the attack's effect does not bury the rest.
std::map<std::string, int> Repeated;

void SessionConsole(const std::string& text) {
  const bool again = text.rfind("Waiting for ", 0) == 0 && Repeated[text]++ > 0;
  if (!again) std::printf("[%s %5.1f s] %s\n", RoleName[Me], Elapsed(), text.c_str());
  if (Me != 0 || text.find("dropped from the shared game") == std::string::npos) return;
  if (text.rfind(AttackerPlayer, 0) == 0 && Shared->attackerDropped == 0) {
    Shared->attackerDropped = Seconds();
    Shared->turnAtDrop = SessionTurn();
    const std::pair<const char*, TDropReason> reasons[] = {{"is silent", DropSilent},
                                                           {"fell behind", DropBehind},
                                                           {"did not load", DropNotLoaded},
                                                           {"keeps diverging", DropDiverging},
                                                           {"left the shared game", DropLeft}};
    for (const auto& [words, reason] : reasons)
      if (text.find(words) != std::string::npos) Shared->dropReason = reason;
  }
  if (text.rfind(MemberPlayer, 0) == 0 && Shared->memberDropped == 0) Shared->memberDropped = Seconds();
}

uint16_t FreePort() {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

void LoadDefinitions() {
  LoadAbilities(ZABU_SOURCE_DIR "/game/Data/abilities.xml");
  LoadUnitTypes(ZABU_SOURCE_DIR "/game/Data/units.xml");
}

// A copy of the game: the host (0), the honest member (1), or the attacker's
// copy (2: stall, never-load, command-flood).
[[noreturn]] void Copy(int me, uint16_t port, double seconds, const fs::path& dir) {
  Me = me;
  fs::create_directories(dir);
  fs::current_path(dir);
  OpenLog();
  LoadDefinitions();
  ResetWorld();
  InitMap(MapCells, MapCells);
  CreatePathSearch(MapCells, MapCells);
  PlayerId = 1;
  NetWorld = GameNetWorld;
  NetWorld.SentLine = CountingSentLine;
  NetWorld.ConsoleLine = [](const std::string& t) { ConsoleAddLine(t); };
  SessionNet = GameSessionNet;
  SessionNet.Send = CountingSend;
  SessionNet.Console = SessionConsole;
  NetworkPort = port;
  ParseAddress(CopyAddress[me], NetworkBindAddress);
  StartFrameClock();
  StartNetwork();
  std::mt19937 random(11 + static_cast<uint32_t>(me));
  if (me == 0) {
    const int32_t types[] = {0, 1, 2, 3, 5};
    while (Units.size() < 1000) {
      const TUnitAttributes& t = UnitTypes[static_cast<size_t>(types[random() % 5])];
      const int32_t x = 40 + static_cast<int32_t>(random() % 240), y = 40 + static_cast<int32_t>(random() % 240);
      if (CanPlace(t.size, x, y)) CreateUnit(x * 16 + 8, y * 16 + 8, t, 1 + static_cast<int32_t>(Units.size() % 2));
    }
    Shared->hostReady = true;
  }
  // The member stays a little longer, so the host sees it to the end.
  const double until = me == 1 ? seconds + 0.5 : seconds;
  double joinSent = 0, nextOrder = 3;
  bool joined = false, measuring = false, checked = false;
  std::vector<TPosition> before(64);
  for (int frame = 0; frame < 10000000 && Elapsed() < until; ++frame) {
    TickFrameClock();
    PollNetwork();
    // The stalling attacker, once in, only reads: it runs and acknowledges nothing new.
    if (!(me == 2 && Attack == TAttack::Stall && joined)) AdvanceWorld();
    const double t = Elapsed();
    if (me > 0 && !joinSent && Shared->hostReady && t > (me == 1 ? MemberJoinAt : AttackAt)) {
      ServerAddress = "127.0.0.2";
      OwnAddress = CopyAddress[me];
      SendJoinRequest(ServerAddress, OwnAddress);
      joinSent = Seconds();
      if (me == 2) Shared->attackerJoinSent = joinSent;
    }
    if (me > 0 && !joined && InSharedGame()) {
      joined = true;
      if (me == 1) Shared->joinedAt100us = static_cast<int>((Seconds() - joinSent) * 10000);
      if (me == 2) Shared->attackerJoined = Seconds();
    }
    if (me == 0) {
      const TSessionCounts counts = SessionCounts();
      Shared->mostCommandsWaiting = std::max<int64_t>(Shared->mostCommandsWaiting, counts.CommandsWaiting);
      Shared->mostTurnsKept = std::max<int64_t>(Shared->mostTurnsKept, counts.TurnsKept);
    }
    if (me == 0 && !measuring && t >= MeasureFrom) {
      measuring = true;
      Shared->turnStart = SessionTurn();
      Shared->measureStart = Seconds();
      Shared->rssStart = ResidentBytes();
    }
    if (me == 1 && !checked && t >= seconds) {
      checked = true;
      Shared->memberInAtMember = SessionRole() == TSessionRole::Member && InSharedGame();
    }
    // The flooding attacker: move orders for units that are not its own (the
    // host refuses them when they run), as fast as the member side takes them.
    if (me == 2 && Attack == TAttack::CommandFlood && InSharedGame() && !Units.empty()) {
      for (int i = 0; i < FloodCommandsPerFrame; ++i) {
        TCommand c;
        c.Kind = TCommandKind::Order;
        c.Player = PlayerId;
        c.Units.push_back(Units[random() % Units.size()]->Id);
        c.Cell = {40 + static_cast<int32_t>(random() % 240), 40 + static_cast<int32_t>(random() % 240)};
        SubmitCommand(c);
      }
      Shared->commandsSubmitted += FloodCommandsPerFrame;
    }
    // Every second each player orders a few of its units somewhere; the
    // member's first unit of each order is a probe.
    if (me < 2 && (me == 0 || joined) && t >= nextOrder) {
      std::vector<int32_t> own;
      for (const auto& u : Units)
        if (u->Owner == PlayerId && !u->Moving && !u->Attributes.isbuilding) own.push_back(u->Id);
      if (!own.empty()) {
        TCommand c;
        c.Kind = TCommandKind::Order;
        c.Player = PlayerId;
        for (int i = 0; i < 8; ++i) c.Units.push_back(own[random() % own.size()]);
        c.Cell = {40 + static_cast<int32_t>(random() % 240), 40 + static_cast<int32_t>(random() % 240)};
        if (me == 1 && Shared->probeCount < 64) {
          auto& p = Shared->probes[Shared->probeCount];
          p.unit = c.Units[0];
          p.ordered = Seconds();
          ++Shared->probeCount;
        }
        SubmitCommand(c);
      }
      nextOrder += 1;
    }
    // First motion of each probe's unit on this copy.
    for (int i = 0; me < 2 && i < Shared->probeCount; ++i) {
      auto& p = Shared->probes[i];
      if (p.moved[me] != 0) continue;
      TUnit* u = FindUnit(p.unit);
      if (!u) continue;
      if (before[static_cast<size_t>(i)].x == 0) before[static_cast<size_t>(i)] = u->Position;
      if (u->Position.x != before[static_cast<size_t>(i)].x || u->Position.y != before[static_cast<size_t>(i)].y ||
          u->Heading != u->TargetHeading || u->CurrentOrder.Kind != OrderNone)
        p.moved[me] = Seconds();
    }
    usleep(2000);
  }
  if (me == 0) {
    Shared->turnEnd = SessionTurn();
    Shared->measureEnd = Seconds();
    Shared->rssEnd = ResidentBytes();
    Shared->memberInAtHost = IsSessionMember("127.0.0.3");
  }
  if (me < 2) {
    Shared->guardDropped[me] = static_cast<int64_t>(NetworkFloodGuard().Dropped);
    Shared->guardMutes[me] = static_cast<int64_t>(NetworkFloodGuard().Mutes);
  }
  for (const auto& [line, times] : Repeated)
    if (times > 1) std::printf("[%s] said %d times: %s\n", RoleName[Me], times, line.c_str());
  std::fflush(stdout);
  _exit(0);
}

// ---------------------------------------------------------------------------
// The raw attacker: its own UDP sockets, datagrams made with the encoders.

struct TRawSocket {
  int fd = -1;
  std::string address;
};

void SendRaw(const TRawSocket& s, const std::string& to, uint16_t port, std::span<const uint8_t> d) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  ParseAddress(to, a.sin_addr.s_addr);
  const ssize_t n = sendto(s.fd, d.data(), d.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  if (n < 0 || static_cast<size_t>(n) != d.size()) return;  // a full send buffer: not sent, not counted
  Shared->attackerSent += n;
  Shared->attackerSentDatagrams += 1;
}

// Everything that reached the socket: the honest measure of what it costs
// the copies to answer the attacker.
void DrainRaw(const TRawSocket& s) {
  uint8_t buffer[2048];
  for (int i = 0; i < 4096; ++i) {
    const ssize_t n = recv(s.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0) break;
    Shared->attackerReceived += n;
    Shared->attackerReceivedDatagrams += 1;
  }
}

std::vector<uint8_t> WithFakeMac(std::vector<uint8_t> d, std::mt19937& random) {
  for (size_t i = 0; i < MacSize; ++i) d.push_back(static_cast<uint8_t>(random()));
  return d;
}

template <size_t N>
std::array<uint8_t, N> RandomArray(std::mt19937& random) {
  std::array<uint8_t, N> a{};
  for (auto& b : a) b = static_cast<uint8_t>(random());
  return a;
}

// One datagram as if from a host the member never joined: the handshake's
// answers (no MAC) and the sealed kinds with a MAC made up.
std::vector<uint8_t> ForgedDatagram(int n, std::mt19937& random) {
  const uint32_t session = random() | 1u;
  switch (n % 7) {
    case 0:
      return EncodeRefuse({.Reason = static_cast<uint32_t>(1 + random() % 2), .Echo = RandomArray<EchoSize>(random)});
    case 1:
      return EncodeChallenge(session, {.Cookie = RandomArray<8>(random),
                                       .Echo = RandomArray<EchoSize>(random),
                                       .HostPublic = RandomArray<32>(random)});
    case 2: return WithFakeMac(EncodeSessionHeader(SessionEnd, session), random);
    case 3: {
      TCommand c;
      c.Kind = TCommandKind::Delete;
      c.Player = 2;
      c.Units.push_back(1 + static_cast<int32_t>(random() % 1000));
      const TTurns t{.CommandsTaken = 0, .FirstTurn = static_cast<int32_t>(random() % 2000), .Turns = {{c}}};
      return WithFakeMac(EncodeTurns(session, t), random);
    }
    case 4: {
      TChunk c{.WorldNumber = static_cast<uint32_t>(1 + random() % 8),
               .WorldTurn = 0,
               .WorldSize = ChunkBytes,
               .Index = 0,
               .Count = 1};
      c.Bytes.resize(ChunkBytes);
      for (auto& b : c.Bytes) b = static_cast<uint8_t>(random());
      return WithFakeMac(EncodeChunk(session, c), random);
    }
    case 5: return WithFakeMac(EncodeDropped(session, {.Player = 2, .Reason = DropBehind}), random);
    default: return WithFakeMac(EncodeDivergence(session, {.Turn = 250, .Player = 2}), random);
  }
}

[[noreturn]] void RawAttacker(uint16_t port, double seconds) {
  Me = 2;
  LoadDefinitions();  // for the Hello's digest
  std::vector<TRawSocket> sockets;
  if (Attack == TAttack::HelloMany)
    for (int k = 10; k < 40; ++k) sockets.push_back({-1, "127.0.0." + std::to_string(k)});
  else
    sockets.push_back({-1, "127.0.0.4"});
  for (TRawSocket& s : sockets) {
    s.fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ParseAddress(s.address, a.sin_addr.s_addr);
    if (bind(s.fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
      std::printf("[attacker] cannot bind %s: %s\n", s.address.c_str(), std::strerror(errno));
  }
  const bool joins = Attack == TAttack::HelloFlood || Attack == TAttack::HelloMany;
  const std::string target = Attack == TAttack::Forged ? "127.0.0.3" : "127.0.0.2";
  std::mt19937 random(97);
  bool joinSent = false;
  double nextHello = AttackAt + 0.2;
  int64_t sent = 0;
  for (int loop = 0; loop < 10000000 && Elapsed() < seconds; ++loop) {
    for (const TRawSocket& s : sockets) DrainRaw(s);
    const double t = Elapsed();
    if (t < AttackAt || !Shared->hostReady) {
      usleep(1000);
      continue;
    }
    if (joins && !joinSent) {
      for (const TRawSocket& s : sockets) SendRaw(s, target, port, EncodeJoin({.Address = s.address, .Race = 1}));
      joinSent = true;
    }
    if (joins && t >= nextHello) {
      // A new key each time and never the cookie: the Challenge goes unanswered.
      for (const TRawSocket& s : sockets) {
        THello h{.Version = SessionVersion, .Digest = DefinitionsDigest()};
        RandomBytes(h.Public);
        SendRaw(s, target, port, EncodeHello(h));
      }
      nextHello += HelloEvery;
    }
    if (Attack == TAttack::Junk || Attack == TAttack::Forged) {
      const double rate = Attack == TAttack::Junk ? JunkRate : ForgedRate;
      const auto due = static_cast<int64_t>((t - AttackAt) * rate);
      for (int i = 0; i < 500 && sent < due; ++i, ++sent) {
        if (Attack == TAttack::Forged) {
          SendRaw(sockets[0], target, port, ForgedDatagram(static_cast<int>(sent), random));
          continue;
        }
        std::vector<uint8_t> d(random() % 1101);
        for (auto& b : d) b = static_cast<uint8_t>(random());
        if (d.size() >= 4 && random() % 3 == 0) {
          const int32_t kind = 1 + static_cast<int32_t>(random() % 20);
          std::memcpy(d.data(), &kind, 4);  // little-endian, as the wire
        }
        SendRaw(sockets[0], target, port, d);
      }
    }
    usleep(1000);
  }
  for (const TRawSocket& s : sockets) DrainRaw(s);
  for (const TRawSocket& s : sockets) close(s.fd);
  std::fflush(stdout);
  _exit(0);
}

// ---------------------------------------------------------------------------
// In the parent

std::map<int32_t, std::string> LoggedHashes(const fs::path& dir) {
  std::ifstream log(dir / "Logs/log.txt");
  std::stringstream all;
  all << log.rdbuf();
  const std::string text = all.str();
  static const std::regex line(R"(World hash at turn (\d+): ([0-9a-f]+))");
  std::map<int32_t, std::string> hashes;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
    hashes[std::stoi((*it)[1])] = (*it)[2];
  return hashes;
}

struct TResult {
  std::string name;
  bool attacked = false;
  int64_t in = 0, out = 0;
  double turnsPerSecond = 0;
  double rssStart = 0, rssEnd = 0;  // MB
  bool memberIn = false;
  int common = 0, equal = 0;
  int orders = 0;
  double orderMean = 0, orderWorst = 0;  // ms, on the member
  std::string notes;
};

std::string Format(const char* format, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// honestTurns: the honest game's turns per second, or the nominal rate when
// it was not measured in this run (honestMeasured false).
TResult Run(const TScenario& scenario, double seconds, const fs::path& root, double honestTurns, bool honestMeasured) {
  Shared = new (Shared) TShared{};
  Attack = scenario.Attack;
  const uint16_t port = FreePort();
  const double duration = std::max(seconds, scenario.MinSeconds);
  const fs::path dir = root / scenario.Name;
  std::printf("--- %s: %.0f s\n", scenario.Name, duration);
  Shared->start = Seconds();
  Shared->duration = duration;
  std::vector<pid_t> pids;
  const int copies = scenario.Attack == TAttack::None ? 2 : 3;
  for (int k = 0; k < copies; ++k) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (k == 2 && !scenario.RealCopy) RawAttacker(port, duration);
      Copy(k, port, duration, dir / RoleName[k]);
    }
    pids.push_back(pid);
  }
  // Each child ends by itself; one that does not is ended after a margin.
  const double deadline = Seconds() + duration + 30;
  for (pid_t pid : pids) {
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
      if (Seconds() > deadline) {
        std::printf("a child (%d) did not end: killed\n", static_cast<int>(pid));
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      usleep(50000);
    }
  }
  const auto hostHashes = LoggedHashes(dir / "host"), memberHashes = LoggedHashes(dir / "member");
  fs::remove_all(dir);

  TResult r;
  r.name = scenario.Name;
  r.attacked = scenario.Attack != TAttack::None;
  for (const auto& [turn, hash] : hostHashes) {
    const auto it = memberHashes.find(turn);
    if (it == memberHashes.end()) continue;
    ++r.common;
    r.equal += it->second == hash;
  }
  r.memberIn = Shared->memberInAtHost && Shared->memberInAtMember;
  const double measured = Shared->measureEnd - Shared->measureStart;
  r.turnsPerSecond = measured > 0 ? (Shared->turnEnd - Shared->turnStart) / measured : 0;
  r.rssStart = static_cast<double>(Shared->rssStart) / 1e6;
  r.rssEnd = static_cast<double>(Shared->rssEnd) / 1e6;
  r.in = Shared->attackerSent;
  // Raw sockets count what reached them; a real copy's share is counted where
  // the host sent it (loopback loses nothing on the way).
  r.out = scenario.RealCopy ? Shared->toAttacker[0].load() : Shared->attackerReceived.load();
  double worst[2] = {0, 0}, sum[2] = {0, 0};
  for (int i = 0; i < Shared->probeCount; ++i) {
    const auto& p = Shared->probes[i];
    if (p.moved[0] == 0 || p.moved[1] == 0) continue;
    ++r.orders;
    for (int k = 0; k < 2; ++k) {
      const double d = (p.moved[k] - p.ordered) * 1000;
      worst[k] = std::max(worst[k], d);
      sum[k] += d;
    }
  }
  if (r.orders) {
    r.orderMean = sum[1] / r.orders;
    r.orderWorst = worst[1];
  }

  const double playing = duration - 1;
  const double joinedAfter = Shared->attackerJoined - Shared->start,
               dropAfter = Shared->attackerDropped - Shared->start;
  const char* const reasons[] = {"?", "left", "silent", "fell behind", "did not load", "diverging"};
  const std::string dropped =
      Shared->attackerDropped == 0
          ? std::string("never dropped")
          : Format("dropped (%s) at %.1f s", reasons[std::clamp(Shared->dropReason.load(), 0, 5)], dropAfter);
  const std::string guard = Format("host's guard dropped %lld, muted %lld", (long long)Shared->guardDropped[0],
                                   (long long)Shared->guardMutes[0]);
  switch (scenario.Attack) {
    case TAttack::None:
      r.notes = Format("world to the member in %.3f s; host %.0f B/s, member %.0f B/s after the join",
                       Shared->joinedAt100us / 10000.0, Shared->steadyBytes[0] / (duration - 5),
                       Shared->steadyBytes[1] / (duration - 5));
      std::printf("world received by the newcomer in %.3f s\n", Shared->joinedAt100us / 10000.0);
      for (int k = 0; k < 2; ++k)
        std::printf("%s sent %.0f bytes/s in %.1f datagrams/s (%.0f bytes/s after the join)\n", k ? "member" : "host",
                    Shared->bytes[k] / playing, Shared->datagrams[k] / playing,
                    Shared->steadyBytes[k] / (duration - 5));
      break;
    case TAttack::HelloFlood:
    case TAttack::HelloMany:
      r.notes = Format("%lld datagrams in, %lld back; ", (long long)Shared->attackerSentDatagrams,
                       (long long)Shared->attackerReceivedDatagrams) +
                guard;
      break;
    case TAttack::Junk:
      r.notes = Format("%.0f %% of %s turns/s; %lld datagrams; ", 100 * r.turnsPerSecond / honestTurns,
                       honestMeasured ? "honest's" : "the nominal", (long long)Shared->attackerSentDatagrams) +
                guard;
      break;
    case TAttack::Stall: {
      const double after = Shared->measureEnd - Shared->attackerDropped;
      r.notes = Format("in at %.1f s, %s: %.1f s after it held the world", joinedAfter, dropped.c_str(),
                       Shared->attackerDropped == 0 ? 0.0 : dropAfter - joinedAfter);
      if (Shared->attackerDropped != 0 && after > 1)
        r.notes += Format("; host %.1f turns/s after the drop", (Shared->turnEnd - Shared->turnAtDrop) / after);
      break;
    }
    case TAttack::NeverLoad:
      r.notes = Format("join sent at %.1f s, %s: %.1f s after the join; %lld acks withheld",
                       Shared->attackerJoinSent - Shared->start, dropped.c_str(),
                       Shared->attackerDropped == 0 ? 0.0 : Shared->attackerDropped - Shared->attackerJoinSent,
                       (long long)Shared->acksWithheld);
      break;
    case TAttack::CommandFlood:
      r.notes = Format(
          "%lld commands submitted in %lld datagrams; the host held at most %lld commands waiting and %lld turns; "
          "the member's orders moved on the host within %.0f ms (mean %.0f); %s",
          (long long)Shared->commandsSubmitted, (long long)Shared->attackerSentDatagrams,
          (long long)Shared->mostCommandsWaiting, (long long)Shared->mostTurnsKept, worst[0],
          r.orders ? sum[0] / r.orders : 0.0, dropped.c_str());
      break;
    case TAttack::Forged:
      r.notes = Format("%lld datagrams to the member; member's guard dropped %lld, muted %lld",
                       (long long)Shared->attackerSentDatagrams, (long long)Shared->guardDropped[1],
                       (long long)Shared->guardMutes[1]);
      break;
  }
  if (Shared->memberDropped != 0)
    r.notes += Format("; the honest member was dropped at %.1f s", Shared->memberDropped - Shared->start);
  return r;
}

std::string Ratio(const TResult& r) {
  if (!r.attacked) return "-";
  return r.in ? Format("%.3f", static_cast<double>(r.out) / static_cast<double>(r.in)) : "inf";
}

void PrintLine(const TResult& r) {
  std::printf("%s: attacker sent %lld B, got back %lld B (out/in %s); host %.1f turns/s; host memory %.1f -> %.1f MB; ",
              r.name.c_str(), (long long)r.in, (long long)r.out, Ratio(r).c_str(), r.turnsPerSecond, r.rssStart,
              r.rssEnd);
  std::printf("member %s, hashes %d/%d equal; member's orders to motion %d: mean %.0f ms, worst %.0f ms; %s\n",
              r.memberIn ? "in" : "OUT", r.equal, r.common, r.orders, r.orderMean, r.orderWorst, r.notes.c_str());
}

int Usage() {
  std::printf("usage: session_traffic [--seconds N] [--scenario NAME|all]\nscenarios:");
  for (const TScenario& s : Scenarios) std::printf(" %s", s.Name);
  std::printf("\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 20;
  std::string which = "honest";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (a == "--scenario" && i + 1 < argc)
      which = argv[++i];
    else if (i == 1 && argc == 2 && std::atof(a.c_str()) > 0)
      seconds = std::atof(a.c_str());
    else
      return Usage();
  }
  if (seconds < 6 || seconds > 600) {
    std::printf("--seconds: 6 to 600\n");
    return 2;
  }
  std::vector<const TScenario*> chosen;
  for (const TScenario& s : Scenarios)
    if (which == "all" || which == s.Name) chosen.push_back(&s);
  if (chosen.empty()) return Usage();
  // Children print their console lines as they come, not at their end.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  void* mem = mmap(nullptr, sizeof(TShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) return 1;
  Shared = static_cast<TShared*>(mem);
  const fs::path root = fs::temp_directory_path() / ("zabu-traffic-" + std::to_string(getpid()));
  double honestTurns = 1000.0 / StepMs;  // until the honest game is measured
  bool honestMeasured = false;
  std::vector<TResult> results;
  for (const TScenario* s : chosen) {
    results.push_back(Run(*s, seconds, root, honestTurns, honestMeasured));
    if (s->Attack == TAttack::None && results.back().turnsPerSecond > 0) {
      honestTurns = results.back().turnsPerSecond;
      honestMeasured = true;
    }
    PrintLine(results.back());
  }
  fs::remove_all(root);
  std::printf("\n%-14s %10s %10s %7s %8s %17s %7s %7s %13s\n", "scenario", "in B", "out B", "out/in", "turns/s",
              "host RSS MB", "member", "hashes", "orders ms");
  for (const TResult& r : results)
    std::printf("%-14s %10lld %10lld %7s %8.1f %7.1f -> %-6.1f %7s %3d/%-3d %6.0f/%-6.0f\n", r.name.c_str(),
                (long long)r.in, (long long)r.out, Ratio(r).c_str(), r.turnsPerSecond, r.rssStart, r.rssEnd,
                r.memberIn ? "in" : "OUT", r.equal, r.common, r.orderMean, r.orderWorst);
  for (const TResult& r : results) std::printf("%s: %s\n", r.name.c_str(), r.notes.c_str());
  return 0;
}
