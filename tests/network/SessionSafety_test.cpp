// A shared game under attack, in one process on a controlled clock: this
// copy hosts (or joins) and the test plays the other copies by hand with
// their keys (SessionPeer.h), honest or hostile. Each test asserts what an
// attack achieves: nothing larger than a request for an unproved address, a
// world paced and bounded, acks and turns checked at their limits, a stalled
// or diverging member dropped, a command flood kept to its player, forged
// datagrams dropped unread.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "NetFixture.h"
#include "SessionPeer.h"
#include "base/FConsole.h"
#include "world/FCommands.h"
#include "world/FWorldState.h"
#include "world/WorldFixture.h"

namespace {

// A member the test plays: it loads the world it is sent and acknowledges
// what it holds; honest unless told otherwise.
struct TPlayed : TTestMember {
  explicit TPlayed(const char* address) { Address = address; }
  uint32_t World = 0;
  int32_t WorldTurn = -1;
  std::vector<bool> Chunks;
  bool Loaded = false;
  int32_t Held = -1;
  std::map<int32_t, bool> Turns;
  std::vector<TDropped> Dropped;
  std::vector<std::vector<uint8_t>> Raw;  // every datagram it received, MAC taken off

  // Reads what the host sent; acknowledges (Ran: what it ran, -1 for all held).
  void Answer(int32_t ran = -1) {
    for (const auto& d : Take()) {
      Raw.push_back(d);
      switch (TSessionWire::KindOf(d)) {
        case SessionChunk:
          if (auto c = DecodeChunk(d)) {
            if (c->WorldNumber != World) {
              World = c->WorldNumber;
              WorldTurn = c->WorldTurn;
              Chunks.assign(c->Count, false);
              Loaded = false;
            }
            Chunks[c->Index] = true;
          }
          break;
        case SessionTurns:
          if (auto t = DecodeTurns(d))
            for (size_t k = 0; k < t->Turns.size(); ++k) Turns[t->FirstTurn + static_cast<int32_t>(k)] = true;
          break;
        case SessionDropped:
          if (auto v = DecodeDropped(d)) Dropped.push_back(*v);
          break;
        default: break;
      }
    }
    if (!World) return;
    if (!Loaded && std::find(Chunks.begin(), Chunks.end(), false) == Chunks.end()) {
      Loaded = true;
      Held = WorldTurn - 1;
    }
    while (Loaded && Turns.count(Held + 1)) ++Held;
    TAck a{.Held = Held, .Ran = ran < 0 ? Held : ran, .WorldNumber = World};
    if (!Loaded) {
      a.Held = a.Ran = -1;
      a.Chunks = Chunks;
    }
    Send(EncodeAck(SessionId(), a));
  }
};

class SessionSafety : public WorldTest {
 protected:
  static void SetUpTestSuite() {
    if (!UnitTypes.empty()) return;
    LoadAbilities(ZABU_SOURCE_DIR "/game/Data/abilities.xml");
    LoadUnitTypes(ZABU_SOURCE_DIR "/game/Data/units.xml");
  }
  void SetUp() override {
    WorldTest::SetUp();
    TSessionWire::Reset();
    SessionNet = TSessionWire::Net();
    ResetSession();
    // A battle of 250 units of three players: a world of some fifty chunks.
    std::mt19937 random(5);
    while (Units.size() < 250) {
      const TUnitAttributes& t = UnitTypes[random() % 4];
      const int32_t x = 100 + static_cast<int32_t>(random() % 100), y = 100 + static_cast<int32_t>(random() % 100);
      if (CanPlace(t.size, x, y)) Make(x, y, t, 1 + static_cast<int32_t>(Units.size() % 3));
    }
    TSessionWire::Teams = {{"10.0.0.2", 2}, {"10.0.0.3", 3}, {"10.0.0.4", 4}};
  }
  void TearDown() override {
    ResetSession();
    SessionNet = GameSessionNet;
    WorldTest::TearDown();
  }

  static void Frame(int32_t ms = 16) {
    FrameClock.Now += ms;
    FrameClock.FrameTime = ms;
    AdvanceWorld();
  }
  // Joins the member and plays frames until the host says it joined.
  static bool Join(TPlayed& m) {
    if (!m.Handshake()) return false;
    const std::string joined =
        "Player #" + std::to_string(TSessionWire::Teams[m.Address] - 1) + " joined the shared game";
    for (int i = 0; i < 500; ++i) {
      Frame();
      m.Answer();
      for (const std::string& l : TSessionWire::Lines)
        if (l.rfind(joined, 0) == 0) return true;
    }
    return false;
  }
  static bool SaidStart(const std::string& start) {
    for (const std::string& l : TSessionWire::Lines)
      if (l.rfind(start, 0) == 0) return true;
    return false;
  }
};

// A Hello is answered with a Challenge smaller than it, and nothing is kept
// until a Hello echoes the cookie from the address it was sent to, with the
// same key. Strangers get nothing at all.
TEST_F(SessionSafety, AnUnprovedAddressGetsLessThanItSent) {
  TPlayed m{"10.0.0.2"};
  TTestMember stranger{.Address = "10.9.9.9"};
  HandleSessionDatagram(stranger.Hello(), stranger.Address);
  EXPECT_EQ(TSessionWire::BytesTo(stranger.Address), 0u);

  size_t in = 0;
  for (int i = 0; i < 50; ++i) {
    const auto hello = m.Hello();
    in += hello.size();
    HandleSessionDatagram(hello, m.Address);
    Frame();
  }
  EXPECT_LE(TSessionWire::BytesTo(m.Address), in);
  EXPECT_EQ(TSessionWire::Sent.size(), 50u);
  for (const auto& s : TSessionWire::Sent) EXPECT_EQ(TSessionWire::KindOf(s.Bytes), SessionChallenge);
  EXPECT_EQ(SessionRole(), TSessionRole::Alone);
  EXPECT_EQ(SessionCounts().Members, 0u);

  // The cookie works only from its address, with its key, for a while.
  const auto challenge = DecodeChallenge(TSessionWire::Sent.back().Bytes);
  ASSERT_TRUE(challenge);
  struct TCase {
    const char* what;
    std::string from;
    bool sameKey;
    int64_t later;
  };
  for (const TCase& c : {TCase{"another address", "10.0.0.3", true, 0}, TCase{"another key", "10.0.0.2", false, 0},
                         TCase{"two cookie slots later", "10.0.0.2", true, 2 * CookieSlotMs}}) {
    TTestMember other{.Address = c.from, .Keys = c.sameKey ? m.Keys : NewKeyPair()};
    const int64_t now = FrameClock.Now;
    FrameClock.Now += c.later;
    const size_t sent = TSessionWire::Sent.size();
    HandleSessionDatagram(other.Hello(challenge->Cookie), other.Address);
    FrameClock.Now = now;
    EXPECT_EQ(SessionCounts().Members, 0u) << c.what;
    ASSERT_EQ(TSessionWire::Sent.size(), sent + 1) << c.what;
    EXPECT_EQ(TSessionWire::KindOf(TSessionWire::Sent.back().Bytes), SessionChallenge) << c.what;
  }
  // A public key of small order (here zero) would give a key anyone can
  // compute: challenged, never a member.
  TTestMember weak{.Address = "10.0.0.3", .Keys = {.Private = {}, .Public = {}}};
  EXPECT_FALSE(SharedKey(NewKeyPair().Private, weak.Keys.Public, weak.Keys.Public, weak.Keys.Public));
  const size_t before = TSessionWire::Sent.size();
  HandleSessionDatagram(weak.Hello(), weak.Address);
  ASSERT_EQ(TSessionWire::Sent.size(), before + 1);
  const auto weakChallenge = DecodeChallenge(TSessionWire::Sent.back().Bytes);
  ASSERT_TRUE(weakChallenge);
  HandleSessionDatagram(weak.Hello(weakChallenge->Cookie), weak.Address);
  EXPECT_EQ(SessionCounts().Members, 0u);
  // Echoed from its own address: a member, and only now the world goes out.
  ASSERT_TRUE(Join(m));
  EXPECT_EQ(SessionRole(), TSessionRole::Host);
}

// Another version or other data is refused, with a Refuse smaller than the
// Hello; a copy of the first version (a shorter Hello) is told too.
TEST_F(SessionSafety, HellosOfOtherCopiesAreRefusedSmaller) {
  TTestMember m{.Address = "10.0.0.2"};
  THello other{.Version = SessionVersion + 1, .Digest = DefinitionsDigest(), .Public = m.Keys.Public};
  THello data{.Version = SessionVersion, .Digest = {9}, .Public = m.Keys.Public};
  std::vector<uint8_t> first = EncodeHello(other);
  first.resize(28);  // version 1: kind, session, version, digest
  first[8] = 1;
  struct TCase {
    const char* what;
    std::vector<uint8_t> hello;
    uint32_t reason;
  };
  for (const TCase& c : {TCase{"another version", EncodeHello(other), 2}, TCase{"other data", EncodeHello(data), 1},
                         TCase{"the first version", first, 2}}) {
    TSessionWire::Sent.clear();
    HandleSessionDatagram(c.hello, m.Address);
    ASSERT_EQ(TSessionWire::Sent.size(), 1u) << c.what;
    const auto& answer = TSessionWire::Sent[0].Bytes;
    EXPECT_LT(answer.size(), c.hello.size()) << c.what;
    const auto r = DecodeRefuse(answer);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->Reason, c.reason) << c.what;
  }
  EXPECT_EQ(SessionRole(), TSessionRole::Alone);
}

// A member that acknowledges nothing gets a window of chunks, each again
// after a while, never more than about twice the world, and is dropped at the
// deadline: every console says so and its slot is freed.
TEST_F(SessionSafety, TheWorldGoesPacedWithinABudgetAndADeadline) {
  TPlayed honest{"10.0.0.3"};
  ASSERT_TRUE(Join(honest));
  TPlayed m{"10.0.0.2"};
  ASSERT_TRUE(m.Handshake());
  auto chunks = [&] {
    size_t n = 0, bytes = 0;
    for (const auto& d : m.Take())
      if (TSessionWire::KindOf(d) == SessionChunk) ++n, bytes += d.size() + MacSize;
    return std::pair(n, bytes);
  };
  const size_t world = SaveWorld(DefinitionsDigest()).size();
  ASSERT_GT(world, 2 * ChunkWindow * ChunkBytes / 3);  // more than the window
  // 160 ms: a window's worth, nothing sent again yet.
  size_t first = 0;
  for (int i = 0; i < 10; ++i) {
    Frame();
    honest.Answer();
    first += chunks().first;
  }
  EXPECT_EQ(first, ChunkWindow);
  size_t total = first * (ChunkBytes + SessionHeaderSize + 16 + MacSize);
  int frames = 0;
  for (; frames < 3000 && !SaidStart("Player #1 did not load"); ++frames) {
    Frame();
    honest.Answer();
    total += chunks().second;
  }
  // Twice the world and a chunk, and the chunks' headers.
  EXPECT_LE(total, (2 * world + ChunkBytes) * (ChunkBytes + SessionHeaderSize + 16 + MacSize) / ChunkBytes);
  EXPECT_TRUE(TSessionWire::Said("Player #1 did not load the world in time: dropped from the shared game"));
  EXPECT_LE(frames * 16, LoadLimit + 1000);
  EXPECT_EQ(TSessionWire::Freed, std::vector<std::string>{"10.0.0.2"});
  EXPECT_EQ(SessionCounts().Members, 1u);
  honest.Answer();
  ASSERT_EQ(honest.Dropped.size(), 1u);
  EXPECT_EQ(honest.Dropped[0].Player, 2);
  EXPECT_EQ(honest.Dropped[0].Reason, DropNotLoaded);
  // The turns kept for it are gone: only what the honest member still needs.
  EXPECT_LE(SessionCounts().TurnsKept, static_cast<size_t>(CommandDelay + 4));
}

// Over a slow link (acknowledgements 600 ms after the chunks) the world still
// arrives whole: chunks are not sent again while their acknowledgement may
// still be on its way, and the budget is not spent on them.
TEST_F(SessionSafety, ASlowLinkStillGetsTheWorld) {
  TPlayed m{"10.0.0.2"};
  ASSERT_TRUE(m.Handshake());
  std::deque<std::pair<int64_t, uint16_t>> arriving;  // when each chunk reaches the member
  std::vector<bool> held;
  uint32_t world = 0;
  int32_t worldTurn = 0;
  bool joined = false;
  for (int i = 0; i < 2000 && !joined; ++i) {
    Frame();
    for (const auto& d : m.Take())
      if (auto c = DecodeChunk(d)) {
        world = c->WorldNumber;
        worldTurn = c->WorldTurn;
        held.resize(c->Count);
        arriving.emplace_back(FrameClock.Now + 600, c->Index);
      }
    while (!arriving.empty() && arriving.front().first <= FrameClock.Now) {
      held[arriving.front().second] = true;
      arriving.pop_front();
    }
    if (world == 0 || i % 2) continue;
    // (The acknowledgement's own way back is counted in the 600 ms.)
    const bool all = std::find(held.begin(), held.end(), false) == held.end();
    TAck a{.Held = all ? worldTurn - 1 : -1, .Ran = all ? worldTurn - 1 : -1, .WorldNumber = world};
    if (!all) a.Chunks = held;
    m.Send(EncodeAck(SessionId(), a));
    joined = SaidStart("Player #1 joined the shared game");
  }
  EXPECT_TRUE(joined);
  EXPECT_FALSE(SaidStart("Player #1 did not load"));
}

// Acknowledgements and hash reports that claim what was never sent change
// nothing: the next turns still start after what the member really holds,
// and no divergence is seen. Also at the limits of the numbers.
TEST_F(SessionSafety, AcksAndHashesAreCheckedAgainstWhatWasSent) {
  TPlayed m{"10.0.0.2"};
  ASSERT_TRUE(Join(m));
  for (int i = 0; i < 30; ++i) {
    Frame();
    m.Answer();
  }
  auto nextFirstTurn = [&] {
    for (int i = 0; i < 3; ++i) Frame();
    int32_t first = INT32_MIN;
    for (const auto& d : m.Take())
      if (TSessionWire::KindOf(d) == SessionTurns) first = DecodeTurns(d)->FirstTurn;
    return first;
  };
  const int32_t held = m.Held;
  ASSERT_EQ(nextFirstTurn(), held + 1);
  struct TBad {
    const char* what;
    TAck ack;
  };
  const TBad bad[] = {
      {"held at the largest turn", {.Held = INT32_MAX, .Ran = 0, .WorldNumber = m.World}},
      {"held and run at the largest turn", {.Held = INT32_MAX, .Ran = INT32_MAX, .WorldNumber = m.World}},
      {"held past what was sent", {.Held = SessionTurn() + 100, .Ran = held, .WorldNumber = m.World}},
      {"run past held", {.Held = held, .Ran = held + 1, .WorldNumber = m.World}},
      {"the smallest turn", {.Held = INT32_MIN, .Ran = INT32_MIN, .WorldNumber = m.World}},
      {"another world", {.Held = held + 3, .Ran = held + 3, .WorldNumber = m.World + 1}},
  };
  for (const TBad& b : bad) {
    m.Send(EncodeAck(SessionId(), b.ack));
    EXPECT_EQ(nextFirstTurn(), held + 1) << b.what;
  }
  // Turn 0 was reported already (reports come in order, each once); the
  // others were never run or are no report turns.
  m.Send(EncodeHashReport(SessionId(), {0, WorldHash()}));
  for (const int32_t turn : {INT32_MAX, INT32_MIN, 0, 1, 250 * 1000, -250}) {
    m.Send(EncodeHashReport(SessionId(), {turn, 0xBAD}));
    Frame();
  }
  EXPECT_FALSE(SaidStart("The game has diverged"));
  // Commands numbered past what was taken, or far before, are not taken.
  TCommand c;
  c.Kind = TCommandKind::Delete;
  c.Units = {Units[1]->Id};
  for (const uint32_t first : {1u, 5u, UINT32_MAX}) m.Send(EncodeCommandBatch(SessionId(), {first, {c}}));
  EXPECT_EQ(SessionCounts().CommandsWaiting, 0u);
}

// A member whose last turn run stops advancing holds the game only a few
// seconds: it is dropped, the others are told, and the game runs on.
TEST_F(SessionSafety, AStalledMemberIsDroppedAndTheGameRunsOn) {
  TPlayed honest{"10.0.0.3"}, staller{"10.0.0.2"};
  ASSERT_TRUE(Join(honest));
  ASSERT_TRUE(Join(staller));
  for (int i = 0; i < 20; ++i) {
    Frame();
    honest.Answer();
    staller.Answer();
  }
  // From now on its Ran stays where it is; it acknowledges every frame.
  const int32_t stuck = staller.Held;
  const int32_t from = SessionTurn();
  int frames = 0;
  for (; frames < 1000 && !SaidStart("Player #1 fell behind"); ++frames) {
    Frame();
    honest.Answer();
    staller.Answer(stuck);
  }
  EXPECT_TRUE(TSessionWire::Said("Player #1 fell behind: dropped from the shared game"));
  // One second of lead, then about three of waiting.
  EXPECT_GE(frames * 16, 3000);
  EXPECT_LE(frames * 16, 6000);
  staller.Answer(stuck);
  ASSERT_FALSE(staller.Dropped.empty());
  EXPECT_EQ(staller.Dropped.back().Player, 2);
  EXPECT_EQ(staller.Dropped.back().Reason, DropBehind);
  for (int i = 0; i < 125; ++i) {
    Frame();
    honest.Answer();
  }
  EXPECT_GE(SessionTurn(), from + MaxLead + 100);  // ran on
  EXPECT_EQ(SessionCounts().Members, 1u);
}

// A member's flood of commands waits in its own queue, taken a few a turn:
// the host player's command still runs CommandDelay turns after it is given.
TEST_F(SessionSafety, ACommandFloodLeavesTheOthersOnTime) {
  TPlayed m{"10.0.0.2"};
  ASSERT_TRUE(Join(m));
  TCommand c;
  c.Kind = TCommandKind::Order;
  c.Units = {Units[1]->Id};
  c.Cell = {10, 10};
  for (uint32_t first = 0; first < 5000; first += 20) {
    TCommandBatch b{.FirstSequence = first};
    b.Commands.assign(20, c);
    m.Send(EncodeCommandBatch(SessionId(), b));
  }
  EXPECT_LE(SessionCounts().CommandsWaiting, CommandsWaiting);
  // The host's own player deletes one of its units.
  TUnit* own = nullptr;
  for (const auto& u : Units)
    if (u->Owner == 1) own = u.get();
  ASSERT_TRUE(own);
  const int32_t id = own->Id;
  TCommand del;
  del.Kind = TCommandKind::Delete;
  del.Units = {id};
  SubmitCommand(del);
  const int32_t given = SessionTurn();
  while (FindUnit(id) && SessionTurn() < given + 100) {
    Frame();
    m.Answer();
  }
  EXPECT_FALSE(FindUnit(id));
  EXPECT_LE(SessionTurn(), given + CommandDelay + 2);
}

// Wrong hashes: the world is sent again at most once every ResyncInterval,
// and a member that keeps diverging is dropped.
TEST_F(SessionSafety, ResyncHasLimits) {
  TPlayed m{"10.0.0.2"};
  ASSERT_TRUE(Join(m));
  int worlds = 1;
  uint32_t lastWorld = m.World;
  for (int i = 0; i < 60 * 63 && !SaidStart("Player #1 keeps diverging"); ++i) {
    Frame();
    m.Answer();
    if (m.World != lastWorld) ++worlds, lastWorld = m.World;
    // Once the world it joined with is ResyncInterval old: a wrong hash for
    // every report turn it holds.
    const int32_t turn = (m.Held / HashEvery) * HashEvery;
    if (i * 16 > ResyncInterval && m.Loaded && turn >= m.WorldTurn && i % 10 == 0)
      m.Send(EncodeHashReport(SessionId(), {turn, 12345}));
  }
  EXPECT_TRUE(TSessionWire::Said("Player #1 keeps diverging: dropped from the shared game"));
  int lines = 0;
  for (const std::string& l : TSessionWire::Lines) lines += l.rfind("The game has diverged", 0) == 0;
  // Sent again once (the next wrong reports came within ResyncInterval of it).
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(worlds, 2);
}

// A copy that joins again and again (new keys each time, as after a restart)
// gets WorldsPerMinute worlds a minute, then a Refuse saying so.
TEST_F(SessionSafety, JoiningAgainAndAgainGetsTwoWorldsAMinute) {
  auto join = [&] {  // the Refuse's reason, 0 when none came
    TPlayed m{"10.0.0.2"};
    EXPECT_TRUE(m.Handshake());
    const auto& last = TSessionWire::Sent.back().Bytes;
    return TSessionWire::KindOf(last) == SessionRefuse ? DecodeRefuse(last)->Reason : 0u;
  };
  Frame();
  EXPECT_EQ(join(), 0u);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(join(), 0u);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(join(), 3u);
  for (int i = 0; i < 63 * 60; ++i) Frame();  // a minute later
  EXPECT_EQ(join(), 0u);
}

// ---------------------------------------------------------------------------
// This copy as a member

class MemberSafety : public SessionSafety {
 protected:
  TTestHost host;
  std::vector<uint8_t> world;

  void SetUp() override {
    SessionSafety::SetUp();
    world = SaveWorld(DefinitionsDigest());
    PlayerId = 2;
    SessionJoinedServer();
    Frame();
    ASSERT_TRUE(host.Challenge());
    host.SendWorld(world, 1, 0);
    ASSERT_TRUE(InSharedGame());
    Turns(0, 50);
  }
  // Turns first .. first + n - 1, empty, as the host sends them.
  void Turns(int32_t first, int32_t n, uint32_t session = 0) {
    TTurns t{.CommandsTaken = 0, .FirstTurn = first};
    t.Turns.resize(static_cast<size_t>(n));
    host.Send(EncodeTurns(session ? session : host.Session, t));
  }
};

// What a stranger or another member forges in the host's name is dropped
// unread: a Refuse, an End, Turns full of creations, a world from the future.
TEST_F(MemberSafety, ForgedHostDatagramsChangeNothing) {
  const size_t units = Units.size();
  TCommand create;
  create.Kind = TCommandKind::CreateUnit;
  create.Player = 2;
  create.Owner = 2;
  create.X = create.Y = 2000;
  TTurns forged{.FirstTurn = 10, .Turns = {std::vector<TCommand>(20, create)}};
  TChunk future{
      .WorldNumber = 9, .WorldTurn = 40, .WorldSize = 10, .Index = 0, .Count = 1, .Bytes = std::vector<uint8_t>(10)};
  TKey wrong{};
  struct TForged {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  auto sealed = [](std::vector<uint8_t> d, const TKey& key) {
    AppendMac(d, key);
    return d;
  };
  const TForged cases[] = {
      {"a Refuse", EncodeRefuse({.Reason = 1})},
      {"a Refuse echoing another key", EncodeRefuse({.Reason = 1, .Echo = {1, 2, 3}})},
      {"an End without a MAC", EncodeSessionHeader(SessionEnd, host.Session)},
      {"an End under another key", sealed(EncodeSessionHeader(SessionEnd, host.Session), wrong)},
      {"Turns under another key", sealed(EncodeTurns(host.Session, forged), wrong)},
      {"Turns with their MAC cut", EncodeTurns(host.Session, forged)},
      {"a Chunk of a future world", sealed(EncodeChunk(host.Session, future), wrong)},
      {"a Dropped for this copy", sealed(EncodeDropped(host.Session, {.Player = 2, .Reason = DropBehind}), wrong)},
  };
  for (const TForged& f : cases) {
    HandleSessionDatagram(f.bytes, host.Address);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(InSharedGame()) << f.what;
    EXPECT_EQ(Units.size(), units) << f.what;
  }
  // The same from the host's key: an End is heard.
  host.Send(EncodeSessionHeader(SessionEnd, host.Session));
  EXPECT_FALSE(InSharedGame());
}

// Turns are kept only within a window past the last one held, whatever the
// numbers say; at the largest turn numbers nothing overflows.
TEST_F(MemberSafety, TurnsFarAheadAreNotKept) {
  for (int i = 0; i < 3000; ++i) Turns(100000 + 10 * i, 10);
  EXPECT_EQ(SessionCounts().TurnsKept, 50u);
  Turns(INT32_MAX - 3, 10);
  Turns(INT32_MIN, 10);
  Turns(50 + TurnsAhead - 5, 10);  // the first five fit the window
  EXPECT_EQ(SessionCounts().TurnsKept, 55u);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_TRUE(InSharedGame());
}

// A host's repair world for a turn this copy has already run past is still
// taken: the copy goes back to it and runs the turns from there.
TEST_F(MemberSafety, ARepairWorldBehindThisCopyIsTaken) {
  for (int i = 0; i < 40; ++i) Frame();
  ASSERT_GE(SessionTurn(), 30);
  host.SendWorld(world, 2, 20);
  EXPECT_EQ(SessionTurn(), 20);
  Turns(20, 80);
  for (int i = 0; i < 100; ++i) Frame();
  EXPECT_GE(SessionTurn(), 90);
  // An older world, or the same again, is not.
  host.SendWorld(world, 1, 5);
  host.SendWorld(world, 2, 5);
  EXPECT_GE(SessionTurn(), 90);
}

// A Dropped notice for this copy, from the host: it plays on alone and says why.
TEST_F(MemberSafety, DroppedByTheHostPlaysOnAlone) {
  host.Send(EncodeDropped(host.Session, {.Player = 3, .Reason = DropSilent}));
  EXPECT_TRUE(InSharedGame());
  EXPECT_TRUE(TSessionWire::Said("Player #2 is silent: dropped from the shared game"));
  host.Send(EncodeDropped(host.Session, {.Player = 2, .Reason = DropBehind}));
  EXPECT_FALSE(InSharedGame());
  EXPECT_TRUE(SaidStart("The host dropped this copy from the shared game (it fell behind)"));
}

// ---------------------------------------------------------------------------
// The flood guard

TEST(FloodGuard, MutesAFloodingSourceButNotATrustedOne) {
  TFloodGuard g;
  bool muted = false;
  int admitted = 0;
  for (int i = 0; i < 2000; ++i) admitted += AdmitDatagram(g, 7, 1000, false, muted);
  EXPECT_EQ(admitted, static_cast<int>(FloodBurst));
  EXPECT_EQ(g.Mutes, 1u);
  // Still muted a while later, though its budget would have grown back.
  EXPECT_FALSE(AdmitDatagram(g, 7, 1000 + MuteMs - 1, false, muted));
  EXPECT_TRUE(AdmitDatagram(g, 7, 1000 + MuteMs + 1, false, muted));
  // Another source is not affected; a trusted one is never muted.
  EXPECT_TRUE(AdmitDatagram(g, 8, 1000, false, muted));
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(AdmitDatagram(g, 9, 1000, true, muted));
  // The nine kinds: a smaller budget, its excess dropped without a mute.
  int basic = 0;
  for (int i = 0; i < 100; ++i) basic += AdmitBasicDatagram(g, 8, 2000);
  EXPECT_EQ(basic, static_cast<int>(BasicBurst));
  EXPECT_TRUE(AdmitBasicDatagram(g, 8, 2000 + 1000));  // a second later
  // Many sources: the guard forgets the quiet ones, its size stays bounded.
  for (uint32_t s = 0; s < 3 * MaxSources; ++s) AdmitDatagram(g, 1000 + s, 100000 + s, false, muted);
  EXPECT_LE(g.Sources.size(), MaxSources);
}

// Through the real endpoint: a burst of junk ahead of a valid relay is
// drained in one pass and the relay is handled at once, and the source that
// sent the junk is muted.
TEST_F(NetTest, JunkDoesNotHoldAValidDatagramBack) {
  StartAlone();
  TRawPeer junk("127.0.0.2");
  std::mt19937 random(3);
  auto burst = [&](int n) {
    for (int i = 0; i < n; ++i) {
      std::vector<uint8_t> d(random() % 40);
      for (auto& b : d) b = static_cast<uint8_t>(random());
      if (d.size() >= 4) d[0] = static_cast<uint8_t>(random() % 24);
      junk.Send(d);
    }
  };
  // Bursts the socket's buffer holds, one pass each.
  for (int round = 0; round < 5; ++round) {
    burst(200);
    usleep(5000);
    PollNetwork();
  }
  EXPECT_EQ(NetworkFloodGuard().Mutes, 1u);
  TRawPeer server("127.0.0.1");
  burst(200);
  server.Send(EncodeChat(ChatRelay, {0, "through"}));
  usleep(20000);
  PollNetwork();
  EXPECT_TRUE(TFakeWorld::HasLine("Player #0 says : through"));
  // Empty datagrams are said, but no more than the nine kinds' budget.
  EXPECT_LE(std::count(TFakeWorld::Lines.begin(), TFakeWorld::Lines.end(), "Received zero"),
            static_cast<long>(BasicBurst));
}

}  // namespace
