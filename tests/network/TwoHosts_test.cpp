// Two copies of the game's network on two hosts: network namespaces joined by
// a veth pair (needs root and iproute2). Each copy runs in a child process
// inside its namespace, on port 240, with the real endpoint, client table,
// frame poll, world and console, and a script of what its player does.
// A joins nothing; B joins A, chats, asks for a unit, damages it and leaves.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "NetFixture.h"
#include "base/FConsole.h"
#include "base/FFPS.h"
#include "map/Fmap.h"
#include "network/FLockstep.h"
#include "world/FUnitLoad.h"

namespace {

constexpr const char* AddressA = "10.240.0.1";
constexpr const char* AddressB = "10.240.0.2";

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The two namespaces and the veth pair, removed again when the test ends.
struct TTwoHosts {
  std::string a, b;
  bool ok = false;
  TTwoHosts() {
    const std::string id = std::to_string(getpid() % 100000);
    a = "zabu-a-" + id;
    b = "zabu-b-" + id;
    const std::string va = "zva" + id, vb = "zvb" + id;
    ok = Shell("ip netns add " + a) && Shell("ip netns add " + b) &&
         Shell("ip link add " + va + " type veth peer name " + vb) && Shell("ip link set " + va + " netns " + a) &&
         Shell("ip link set " + vb + " netns " + b) &&
         Shell("ip -n " + a + " addr add " + AddressA + "/24 dev " + va) &&
         Shell("ip -n " + b + " addr add " + AddressB + "/24 dev " + vb) && Shell("ip -n " + a + " link set lo up") &&
         Shell("ip -n " + b + " link set lo up") && Shell("ip -n " + a + " link set " + va + " up") &&
         Shell("ip -n " + b + " link set " + vb + " up");
  }
  ~TTwoHosts() {
    // Deleting a namespace deletes the veth end in it, and with it the pair.
    Shell("ip netns del " + a);
    Shell("ip netns del " + b);
  }
};

// -------------------------------------------------------------------------
// Inside a child: the game's own world with one unit type, and its console,
// whose lines are also kept here in full.

std::vector<std::string> HostLines;

void SetUpHostWorld() {
  TUnitAttributes t;
  t.name = "Zergling";
  t.model = "zergling.mdx";
  t.hp = 1000;
  t.size = 1;
  UnitTypes = {t};
  InitMap(MapCells, MapCells);
  NextUnitId = 0;
  PlayerId = 1;
  NetWorld = GameNetWorld;
  NetWorld.ConsoleLine = [](const std::string& t) {
    HostLines.push_back(t);
    ConsoleAddLine(t);
  };
  NetWorld.SentLine = [](const std::string& t) {
    HostLines.push_back(t);
    ConsoleAddLine(t, TrafficLine);
  };
}

// A line of the network's, or of the world's console (in the shared game the
// two copies form, damage is a command the world carries out and reports).
bool Saw(const std::string& line) {
  return std::find(HostLines.begin(), HostLines.end(), line) != HostLines.end() ||
         std::find(ConsoleLines.begin(), ConsoleLines.end(), line) != ConsoleLines.end();
}

int ClientCount() {
  int n = 0;
  ForEachClient([&](const std::string&) { ++n; });
  return n;
}

// Runs one copy in namespace ns; writes its console and final state to out.
// Returns the exit status: 0 when its script finished, 2 on time-out.
[[noreturn]] void HostMain(const std::string& ns, bool joiner, const std::string& out, int readyFd) {
  const int nsFd = open(("/var/run/netns/" + ns).c_str(), O_RDONLY);
  if (nsFd < 0 || setns(nsFd, CLONE_NEWNET) != 0) _exit(3);
  SetUpHostWorld();
  NetworkPort = 240;
  StartFrameClock();
  StartNetwork();
  if (readyFd >= 0) {
    const char c = NetworkSocket >= 0 ? 'r' : 'x';
    if (write(readyFd, &c, 1) != 1) _exit(3);
    close(readyFd);
  }
  int step = 0;
  bool done = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    // A frame: the clock, one poll, the world (the two copies share it).
    TickFrameClock();
    if (PollNetwork() == -1) usleep(1000);
    AdvanceWorld();
    if (!joiner) {
      // A: chats once B has joined; ends once B has left and all was seen.
      if (step == 0 && ClientCount() == 2) {
        SendChatRequest("hello from A", ClientNumber);
        step = 1;
      } else if (step == 1 && ClientCount() == 1 && Saw("Unit 0 has lost 500 HP") &&
                 Saw("Player #1 says : hello from B")) {
        done = true;
      }
    } else {
      // B: waits for its own start-up notice, joins A, then plays.
      if (step == 0 && PlayerId == 1) {
        ServerAddress = AddressA;
        OwnAddress = AddressB;
        SendJoinRequest(ServerAddress, OwnAddress);
        step = 1;
      } else if (step == 1 && ClientNumber == 1) {
        SendChatRequest("hello from B", ClientNumber);
        SendCreateUnitRequest(1000, 1000, 0, ClientNumber + 1);
        step = 2;
      } else if (step == 2 && !Units.empty()) {
        SendDamageRequest(Units[0]->Id, 500);
        step = 3;
      } else if (step == 3 && Saw("Unit 0 has lost 500 HP") && Saw("Player #0 says : hello from A")) {
        // What the Escape key does.
        SendLeaveRequest(ServerAddress, OwnAddress);
        done = true;
      }
    }
  }
  StopNetwork();
  std::ofstream f(out);
  for (const std::string& l : HostLines) f << "line " << l << "\n";
  // The world's own console lines (a shared game's damage report) too.
  for (const std::string& l : ConsoleLines)
    if (!l.empty() && std::find(HostLines.begin(), HostLines.end(), l) == HostLines.end()) f << "line " << l << "\n";
  f << "ClientNumber " << ClientNumber << "\nPlayerId " << PlayerId << "\nclients " << ClientCount() << "\n";
  for (const auto& u : Units)
    f << "unit " << u->Id << " owner " << u->Owner << " HP " << u->HP << " cell " << u->Cell.x << " " << u->Cell.y
      << "\n";
  f << "console " << ConsoleLines[0] << "\n";
  f.close();
  _exit(done ? 0 : 2);
}

// -------------------------------------------------------------------------
// In the test process.

struct THostResult {
  int status = -1;
  std::vector<std::string> lines;  // console
  std::string state;               // the rest
};

THostResult ReadResult(const std::string& file, int status) {
  THostResult r;
  r.status = status;
  std::ifstream f(file);
  std::string l;
  while (std::getline(f, l)) {
    if (l.rfind("line ", 0) == 0)
      r.lines.push_back(l.substr(5));
    else
      r.state += l + "\n";
  }
  return r;
}

// Waits at most limit for the child; kills it after that.
int WaitBounded(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

bool Has(const THostResult& r, const std::string& line) {
  return std::find(r.lines.begin(), r.lines.end(), line) != r.lines.end();
}

TEST(TwoHosts, JoinChatCreateDamageAndLeave) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
  if (!Shell("ip -V")) GTEST_SKIP() << "needs iproute2 (ip)";
  TTwoHosts hosts;
  // A sandbox without namespace rights cannot host the test at all.
  if (!hosts.ok) GTEST_SKIP() << "cannot make network namespaces and a veth pair here";
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string outA = (dir / ("zabu-two-hosts-a-" + std::to_string(getpid()))).string();
  const std::string outB = (dir / ("zabu-two-hosts-b-" + std::to_string(getpid()))).string();

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t a = fork();
  ASSERT_GE(a, 0);
  if (a == 0) {
    close(ready[0]);
    HostMain(hosts.a, false, outA, ready[1]);
  }
  close(ready[1]);
  // B joins only once A's endpoint is up (a lost join is never repeated).
  pollfd p{ready[0], POLLIN, 0};
  char c = 0;
  const bool aUp = poll(&p, 1, 5000) == 1 && read(ready[0], &c, 1) == 1 && c == 'r';
  close(ready[0]);
  pid_t b = -1;
  if (aUp) {
    b = fork();
    if (b == 0) HostMain(hosts.b, true, outB, -1);
  }
  const int statusB = b > 0 ? WaitBounded(b, std::chrono::seconds(25)) : -1;
  const int statusA = WaitBounded(a, std::chrono::seconds(25));
  ASSERT_TRUE(aUp) << "A's endpoint did not come up";
  const THostResult A = ReadResult(outA, statusA), B = ReadResult(outB, statusB);
  std::filesystem::remove(outA);
  std::filesystem::remove(outB);
  auto dump = [](const THostResult& r) {
    std::ostringstream s;
    for (const std::string& l : r.lines) s << "  " << l << "\n";
    return s.str() + r.state;
  };
  SCOPED_TRACE("A:\n" + dump(A) + "B:\n" + dump(B));
  EXPECT_EQ(A.status, 0);
  EXPECT_EQ(B.status, 0);

  // The joiner got slot 1 of A's table.
  EXPECT_TRUE(Has(A, "Client added to cell 1"));
  EXPECT_TRUE(Has(A, std::string("8 bytes sent to ") + AddressB));
  EXPECT_NE(B.state.find("ClientNumber 1\nPlayerId 2\n"), std::string::npos);
  EXPECT_NE(A.state.find("ClientNumber 0\nPlayerId 1\n"), std::string::npos);
  // Chat from each reaches both.
  for (const THostResult* r : {&A, &B}) {
    EXPECT_TRUE(Has(*r, "Player #1 says : hello from B"));
    EXPECT_TRUE(Has(*r, "Player #0 says : hello from A"));
    EXPECT_TRUE(Has(*r, "Unit 0 has lost 500 HP"));
    // The unit B asked for, owned by player 2, in both worlds, damaged once.
    EXPECT_NE(r->state.find("unit 0 owner 2 HP 500 cell 62 62\n"), std::string::npos);
    EXPECT_EQ(r->state.find("unit 1 "), std::string::npos);
    EXPECT_NE(r->state.find("console Connection closed\n"), std::string::npos);  // the store saw it all too
  }
  // The leave request freed B's slot; A is alone in its table again.
  EXPECT_TRUE(std::any_of(A.lines.begin(), A.lines.end(), [](const std::string& l) {
    return l.rfind("Client time ", 0) == 0 && l.ends_with(" destroyed");
  }));
  EXPECT_NE(A.state.find("clients 1\n"), std::string::npos);
}

}  // namespace
