// The other side of a shared game, played by hand: a test (or the fuzzer)
// holds the keys of a member or of a host, so it speaks the handshake and
// seals its datagrams as a real copy does, and can forge what a real copy
// would not. The session under test sends into TSessionWire.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "network/FLockstep.h"
#include "network/FNetSecurity.h"

// What the session under test sent and said, and the client table it sees.
struct TSessionWire {
  struct TSent {
    std::string To;
    std::vector<uint8_t> Bytes;
  };
  static inline std::vector<TSent> Sent;
  static inline std::vector<std::string> Lines;
  static inline std::map<std::string, int32_t> Teams;  // address -> team (player number)
  static inline std::vector<std::string> Freed;        // slots the session freed
  static inline std::string Server = "10.0.0.1";

  static void Reset() {
    Sent.clear();
    Lines.clear();
    Teams.clear();
    Freed.clear();
  }
  static TSessionNet Net() {
    return TSessionNet{
        .Send =
            [](const std::string& a, std::span<const uint8_t> b) {
              Sent.push_back({a, {b.begin(), b.end()}});
            },
        .Console = [](const std::string& t) { Lines.push_back(t); },
        .ServerAddress = [] { return Server; },
        .ClientTeam =
            [](const std::string& a) {
              const auto it = Teams.find(a);
              return it == Teams.end() ? 0 : it->second;
            },
        .FreeClient = [](const std::string& a) { Freed.push_back(a); },
    };
  }
  static size_t BytesTo(const std::string& address) {
    size_t n = 0;
    for (const TSent& s : Sent)
      if (s.To == address) n += s.Bytes.size();
    return n;
  }
  static bool Said(const std::string& line) {
    for (const std::string& l : Lines)
      if (l == line) return true;
    return false;
  }
  static int32_t KindOf(const std::vector<uint8_t>& d) {
    const auto h = DecodeSessionHeader(d);
    return h ? h->Kind : 0;
  }
};

// A member of the host under test.
struct TTestMember {
  std::string Address;
  TKeyPair Keys = NewKeyPair();
  TKey Key{};
  size_t Seen = 0;  // datagrams of TSessionWire::Sent already looked at

  std::vector<uint8_t> Hello(const TCookie& cookie = {}) const {
    return EncodeHello(
        {.Version = SessionVersion, .Digest = DefinitionsDigest(), .Public = Keys.Public, .Cookie = cookie});
  }
  // The host's datagrams to this member since the last call, MACs checked
  // and taken off (a datagram whose MAC is not this member's key is left out).
  std::vector<std::vector<uint8_t>> Take() {
    std::vector<std::vector<uint8_t>> r;
    for (; Seen < TSessionWire::Sent.size(); ++Seen) {
      const auto& s = TSessionWire::Sent[Seen];
      if (s.To != Address) continue;
      const int32_t kind = TSessionWire::KindOf(s.Bytes);
      if (!SessionKindHasMac(kind)) {
        r.push_back(s.Bytes);
      } else if (const auto body = CheckMac(s.Bytes, Key)) {
        r.emplace_back(body->begin(), body->end());
      }
    }
    return r;
  }
  // Hello, the host's Challenge, Hello with the cookie: true when the host
  // answered with a Challenge that echoes this member's key.
  bool Handshake() {
    Take();
    HandleSessionDatagram(Hello(), Address);
    for (const auto& d : Take()) {
      if (TSessionWire::KindOf(d) != SessionChallenge) continue;
      const auto c = DecodeChallenge(d);
      if (!c || c->Echo != EchoOf(Keys.Public)) return false;
      Key = SharedKey(Keys.Private, c->HostPublic, c->HostPublic, Keys.Public).value_or(TKey{});
      HandleSessionDatagram(Hello(c->Cookie), Address);
      return true;
    }
    return false;
  }
  // A datagram as this member sends it: its MAC under its key.
  void Send(std::vector<uint8_t> d) const {
    AppendMac(d, Key);
    HandleSessionDatagram(d, Address);
  }
};

// The host of the member under test (this copy, after SessionJoinedServer).
struct TTestHost {
  std::string Address = TSessionWire::Server;
  TKeyPair Keys = NewKeyPair();
  TKey Key{};
  uint32_t Session = 77;
  TPublicKey Member{};

  // Answers the member's last Hello with a Challenge: both ends now hold the key.
  bool Challenge() {
    for (auto it = TSessionWire::Sent.rbegin(); it != TSessionWire::Sent.rend(); ++it) {
      if (it->To != Address || TSessionWire::KindOf(it->Bytes) != SessionHello) continue;
      const auto h = DecodeHello(it->Bytes);
      if (!h) return false;
      Member = h->Public;
      HandleSessionDatagram(EncodeChallenge(0, {.Cookie = {1}, .Echo = EchoOf(h->Public), .HostPublic = Keys.Public}),
                            Address);
      Key = SharedKey(Keys.Private, h->Public, Keys.Public, h->Public).value_or(TKey{});
      return true;
    }
    return false;
  }
  void Send(std::vector<uint8_t> d) const {
    AppendMac(d, Key);
    HandleSessionDatagram(d, Address);
  }
  // A whole world in chunks.
  void SendWorld(const std::vector<uint8_t>& world, uint32_t number, int32_t turn) const {
    const size_t count = (world.size() + ChunkBytes - 1) / ChunkBytes;
    for (size_t i = 0; i < count; ++i) {
      TChunk c{.WorldNumber = number,
               .WorldTurn = turn,
               .WorldSize = static_cast<uint32_t>(world.size()),
               .Index = static_cast<uint16_t>(i),
               .Count = static_cast<uint16_t>(count)};
      const size_t from = i * ChunkBytes;
      c.Bytes.assign(world.begin() + static_cast<std::ptrdiff_t>(from),
                     world.begin() + static_cast<std::ptrdiff_t>(std::min(world.size(), from + ChunkBytes)));
      Send(EncodeChunk(Session, c));
    }
  }
};
