// Shared by the network tests: a stand-in world that records what the
// handlers do, a free UDP port for the endpoint, and raw datagram helpers.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "network/FNetWorld.h"
#include "network/FNetwork.h"
#include "network/FServer.h"
#include "network/FTransmit.h"

struct TFakeUnit {
  int32_t Id;
  double HP;
};
struct TCreated {
  int32_t X, Y, Type, Owner;
  bool operator==(const TCreated&) const = default;
};

// What the handlers did, in order.
struct TFakeWorld {
  static inline std::vector<std::string> Lines;
  static inline std::vector<TFakeUnit> Units;
  static inline std::vector<TCreated> Created;
  static inline int32_t PlayerId = -99;
  static inline int32_t UnitTypeCount = 7;
  static inline bool ThrowOnDamage = false;

  static void Reset() {
    Lines.clear();
    Units.clear();
    Created.clear();
    PlayerId = -99;
    ThrowOnDamage = false;
  }
  static TNetWorld Hooks() {
    return TNetWorld{
        .ConsoleLine = [](const std::string& t) { Lines.push_back(t); },
        .SentLine = [](const std::string& t) { Lines.push_back(t); },
        // Types 0..UnitTypeCount-1 on a map of 0..5119 world units.
        .CanCreateUnit =
            [](int32_t x, int32_t y, int32_t type) {
              return type >= 0 && type < UnitTypeCount && x >= 0 && y >= 0 && x < 5120 && y < 5120;
            },
        .CreateUnit =
            [](int32_t x, int32_t y, int32_t type, int32_t owner) {
              Created.push_back({x, y, type, owner});
            },
        .DamageUnit =
            [](int32_t id, int32_t amount) {
              if (ThrowOnDamage) throw std::runtime_error("Range check error");
              for (TFakeUnit& u : Units)
                if (u.Id == id) {
                  u.HP -= amount;
                  return true;
                }
              return false;
            },
        .SetPlayerId = [](int32_t id) { PlayerId = id; },
    };
  }
  static bool HasLine(const std::string& line) { return std::find(Lines.begin(), Lines.end(), line) != Lines.end(); }
};

inline uint32_t Ip(const char* text) {
  uint32_t a = 0;
  if (!ParseAddress(text, a)) throw std::runtime_error(std::string("bad test address ") + text);
  return a;
}

// A UDP port nobody holds right now, so tests never meet a running game on 240.
inline uint16_t FreeUdpPort() {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

// A socket of another host on loopback (any 127.x.y.z is local), to send raw
// datagrams to the endpoint under test from a chosen address.
struct TRawPeer {
  int fd = -1;
  // port 0: any; give NetworkPort to receive what the endpoint sends to address.
  explicit TRawPeer(const char* address, uint16_t port = 0) {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = Ip(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("peer bind");
  }
  ~TRawPeer() { close(fd); }
  void Send(const std::vector<uint8_t>& d, const char* to = "127.0.0.1") const {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(NetworkPort);
    a.sin_addr.s_addr = Ip(to);
    if (sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) != static_cast<ssize_t>(d.size()))
      throw std::runtime_error("peer send");
  }
};

// Loopback delivery is immediate but not synchronous with sendto's return in
// every kernel: poll a bounded number of times until something is handled.
inline int PollSome(int tries = 200) {
  for (int i = 0; i < tries; ++i) {
    const int r = PollNetwork();
    if (r != -1) return r;
    usleep(1000);
  }
  return -1;
}

// Every test starts from a fresh protocol state with the stand-in world and,
// where it opens the endpoint, a port of its own.
class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TFakeWorld::Reset();
    NetWorld = TFakeWorld::Hooks();
    NetworkPort = FreeUdpPort();
    ResetNetwork();
  }
  void TearDown() override {
    ResetNetwork();
    NetWorld = GameNetWorld;
  }
  // StartNetwork, then the start-up notice polled: ClientNumber 0.
  void StartAlone() {
    StartNetwork();
    ASSERT_EQ(PollSome(), 1);
    TFakeWorld::Lines.clear();
  }
};
