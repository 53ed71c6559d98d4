// Traffic and delays of a shared game, measured by hand (not run by the test
// command): a host with a battle of 1,000 units and one member on loopback
// (127.0.0.2 and 127.0.0.3, each a child process with the real endpoint,
// client table and turn runner), both players giving orders every second.
// Prints the bytes each copy sent per second, how long the newcomer took to
// receive the world, and, for orders of the member, the time from the order
// to the first motion of the unit on each copy.
//   session_traffic [seconds]   (default 30)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include "base/FConsole.h"
#include "base/FFPS.h"
#include "base/FLogs.h"
#include "map/Fmap.h"
#include "network/FLockstep.h"
#include "network/FNetWorld.h"
#include "network/FNetwork.h"
#include "network/FServer.h"
#include "network/FTransmit.h"
#include "world/FCommands.h"
#include "world/FUnitLoad.h"
#include "world/FUnit_local.h"

namespace {

namespace fs = std::filesystem;

double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Shared between the two processes (an anonymous shared mapping).
struct TShared {
  std::atomic<int> joinedAt100us{0};
  std::atomic<int64_t> bytes[2];
  std::atomic<int64_t> datagrams[2];
  std::atomic<int64_t> steadyBytes[2];  // after the newcomer's world (from 5 s on)
  double start = 0;
  // The member's probe orders: when given, when its unit first moved on each copy.
  struct TProbe {
    std::atomic<int32_t> unit{-1};
    std::atomic<double> ordered{0};
    std::atomic<double> moved[2];
  } probes[64];
  std::atomic<int> probeCount{0};
};
TShared* Shared = nullptr;
int Me = 0;

void CountingSend(const std::string& address, std::span<const uint8_t> bytes) {
  Shared->bytes[Me] += static_cast<int64_t>(bytes.size());
  Shared->datagrams[Me] += 1;
  if (Seconds() - Shared->start > 5) Shared->steadyBytes[Me] += static_cast<int64_t>(bytes.size());
  NetworkSendQuiet(address, bytes.data(), bytes.size());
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

[[noreturn]] void Copy(int me, uint16_t port, double seconds, const fs::path& dir) {
  Me = me;
  fs::create_directories(dir);
  fs::current_path(dir);
  OpenLog();
  LoadAbilities(ZABU_SOURCE_DIR "/game/Data/abilities.xml");
  LoadUnitTypes(ZABU_SOURCE_DIR "/game/Data/units.xml");
  ResetWorld();
  InitMap(MapCells, MapCells);
  CreatePathSearch(MapCells, MapCells);
  PlayerId = 1;
  NetWorld = GameNetWorld;
  NetWorld.SentLine = [](const std::string&) {};
  NetWorld.ConsoleLine = [](const std::string& t) { ConsoleAddLine(t); };
  SessionNet = GameSessionNet;
  SessionNet.Send = CountingSend;
  SessionNet.Console = [](const std::string& t) { std::printf("[copy %d] %s\n", Me, t.c_str()); };
  NetworkPort = port;
  ParseAddress(me == 0 ? "127.0.0.2" : "127.0.0.3", NetworkBindAddress);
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
  }
  const double start = Seconds();
  double joinSent = 0, nextOrder = start + 3;
  bool joined = false;
  std::vector<TPosition> before(64);
  while (Seconds() - start < seconds) {
    TickFrameClock();
    PollNetwork();
    AdvanceWorld();
    if (me == 1 && !joinSent && Seconds() - start > 1) {
      ServerAddress = "127.0.0.2";
      OwnAddress = "127.0.0.3";
      SendJoinRequest(ServerAddress, OwnAddress);
      joinSent = Seconds();
    }
    if (me == 1 && !joined && InSharedGame()) {
      joined = true;
      Shared->joinedAt100us = static_cast<int>((Seconds() - joinSent) * 10000);
    }
    // Every second each player orders a few of its units somewhere; the
    // member's first unit of each order is a probe.
    if ((me == 0 || joined) && Seconds() >= nextOrder) {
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
    for (int i = 0; i < Shared->probeCount; ++i) {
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
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 30;
  void* mem = mmap(nullptr, sizeof(TShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  Shared = new (mem) TShared{};
  const uint16_t port = FreePort();
  Shared->start = Seconds();
  const fs::path root = fs::temp_directory_path() / ("zabu-traffic-" + std::to_string(getpid()));
  pid_t pids[2];
  for (int k = 0; k < 2; ++k) {
    pids[k] = fork();
    if (pids[k] == 0) Copy(k, port, seconds, root / std::to_string(k));
  }
  for (pid_t p : pids) waitpid(p, nullptr, 0);
  fs::remove_all(root);
  const double playing = seconds - 1;
  std::printf("world received by the newcomer in %.3f s\n", Shared->joinedAt100us / 10000.0);
  for (int k = 0; k < 2; ++k)
    std::printf("%s sent %.0f bytes/s in %.1f datagrams/s (%.0f bytes/s after the join)\n", k ? "member" : "host",
                Shared->bytes[k] / playing, Shared->datagrams[k] / playing, Shared->steadyBytes[k] / (seconds - 5));
  double worst[2] = {0, 0}, sum[2] = {0, 0};
  int n = 0;
  for (int i = 0; i < Shared->probeCount; ++i) {
    const auto& p = Shared->probes[i];
    if (p.moved[0] == 0 || p.moved[1] == 0) continue;
    ++n;
    for (int k = 0; k < 2; ++k) {
      const double d = (p.moved[k] - p.ordered) * 1000;
      worst[k] = std::max(worst[k], d);
      sum[k] += d;
    }
  }
  if (n)
    std::printf(
        "member's orders to first motion over %d orders: host mean %.0f ms, worst %.0f ms; member mean %.0f "
        "ms, worst %.0f ms\n",
        n, sum[0] / n, worst[0], sum[1] / n, worst[1]);
  return 0;
}
