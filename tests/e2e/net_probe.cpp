// A hostile copy for the end-to-end test of a shared game under attack
// (hostile.sh): it speaks the game's datagrams by hand from wherever the test
// runs it (a network namespace of the test's own), and prints what it sent
// and received.
//   net_probe hello <host> <own address> <seconds>   joins, then says Hello every 100 ms and never
//                                                    answers the Challenge
//   net_probe junk <host> <seconds> <per second>     datagrams of random bytes, some with game kinds
//   net_probe forge <member> <count>                 what a stranger forges in a host's name: Refuse,
//                                                    End, Turns full of creations, a future world, Dropped
// Every run is bounded by its arguments; traffic goes only to the address given.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "network/FLockstep.h"
#include "network/FNetwork.h"
#include "network/FTransmit.h"
#include "world/FUnitLoad.h"
#include "world/FWorldState.h"

namespace {

struct TProbe {
  int fd = -1;
  sockaddr_in to{};
  long sentBytes = 0, receivedBytes = 0, sent = 0, received = 0;

  TProbe(const std::string& target, bool bindGamePort) {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(bindGamePort ? 240 : 0);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      std::perror("bind");
      std::exit(2);
    }
    to.sin_family = AF_INET;
    to.sin_port = htons(240);
    if (inet_pton(AF_INET, target.c_str(), &to.sin_addr) != 1) std::exit(2);
  }
  ~TProbe() { close(fd); }
  void Send(const std::vector<uint8_t>& d) {
    if (sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) >= 0) {
      sentBytes += static_cast<long>(d.size());
      ++sent;
    }
  }
  void Drain() {
    uint8_t buffer[2048];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0;) {
      receivedBytes += n;
      ++received;
    }
  }
  void Report(const char* what) const {
    std::printf("%s: sent %ld datagrams, %ld bytes; received %ld datagrams, %ld bytes\n", what, sent, sentBytes,
                received, receivedBytes);
  }
};

double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

int Hello(const std::string& host, const std::string& own, double seconds) {
  TProbe p(host, true);
  p.Send(EncodeJoin({.Address = own, .Race = 1}));
  // Started in a game folder it knows the definitions and is challenged;
  // elsewhere it is refused. Both answers must be smaller than the Hello.
  THello hello;
  if (FILE* f = std::fopen("Data/units.xml", "rb")) {
    std::fclose(f);
    LoadAbilities("Data/abilities.xml");
    LoadUnitTypes("Data/units.xml");
    hello.Digest = DefinitionsDigest();
  }
  for (auto& b : hello.Public) b = static_cast<uint8_t>(std::rand());
  const double end = Seconds() + seconds;
  while (Seconds() < end) {
    p.Send(EncodeHello(hello));
    usleep(100000);
    p.Drain();
  }
  p.Drain();
  p.Report("hello");
  return 0;
}

int Junk(const std::string& host, double seconds, int perSecond) {
  TProbe p(host, false);
  std::mt19937 random(7);
  const double start = Seconds();
  while (Seconds() - start < seconds) {
    if (p.sent >= static_cast<long>((Seconds() - start) * perSecond)) {
      usleep(500);
      continue;
    }
    std::vector<uint8_t> d(random() % 1100);
    for (auto& b : d) b = static_cast<uint8_t>(random());
    if (d.size() >= 4 && random() % 2) {
      d[0] = static_cast<uint8_t>(1 + random() % 20);
      d[1] = d[2] = d[3] = 0;
    }
    p.Send(d);
  }
  p.Drain();
  p.Report("junk");
  return 0;
}

int Forge(const std::string& member, int count) {
  TProbe p(member, false);
  TCommand create;
  create.Kind = TCommandKind::CreateUnit;
  create.X = create.Y = 2408;
  create.Player = create.Owner = 2;
  std::mt19937 random(11);
  for (int i = 0; i < count; ++i) {
    const uint32_t session = random();
    TTurns turns{.CommandsTaken = 0, .FirstTurn = static_cast<int32_t>(random() % 100000)};
    turns.Turns = {std::vector<TCommand>(20, create)};
    TChunk future{.WorldNumber = 1000, .WorldTurn = 1 << 30, .WorldSize = 10, .Index = 0, .Count = 1};
    future.Bytes.assign(10, 0);
    std::vector<std::vector<uint8_t>> forged = {
        EncodeRefuse({.Reason = 1}),
        EncodeSessionHeader(SessionEnd, session),
        EncodeTurns(session, turns),
        EncodeChunk(session, future),
        EncodeDropped(session, {.Player = 2, .Reason = DropBehind}),
    };
    for (auto& d : forged) {
      for (int k = 0; k < 8; ++k) d.push_back(static_cast<uint8_t>(random()));  // a MAC it cannot know
      p.Send(d);
    }
    usleep(2000);
  }
  p.Report("forge");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "hello" && argc == 5) return Hello(argv[2], argv[3], std::atof(argv[4]));
  if (mode == "junk" && argc == 5) return Junk(argv[2], std::atof(argv[3]), std::atoi(argv[4]));
  if (mode == "forge" && argc == 4) return Forge(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr, "usage: net_probe hello HOST OWN SECONDS | junk HOST SECONDS RATE | forge MEMBER COUNT\n");
  return 2;
}
