// Network layer: the socket, the client table and the protocol over them.
// Shared games: the turn runner and the host's and the members' sides.
//
// [SECTION] Settings and state
// [SECTION] Both sides
// [SECTION] Host
// [SECTION] Member
// [SECTION] The game's side
#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "base/FFPS.h"
#include "base/FLogs.h"
#include "base/FUtils.h"
#include "network/FLockstep.h"
#include "network/FNetwork.h"
#include "world/FUnitLoad.h"
#include "world/FWorldState.h"

namespace {

// ---------------------------------------------------------------------------
// [SECTION] Settings and state

// The commands one turn may carry: a Turns datagram holds at least one whole turn.
constexpr size_t TurnBytesLimit = MaxSessionDatagram - SessionHeaderSize - 12 - MacSize;
constexpr int64_t HelloInterval = 500;      // ms between Hellos until the host answers
constexpr int64_t HelloLimit = 5000;        // ms without an answer: the host speaks the nine kinds only
constexpr int64_t SendInterval = 30;        // ms between a copy's regular sends to a peer
constexpr int64_t ChunkResend = 300;        // ms before a chunk not acknowledged goes again, at least
constexpr int64_t ChunkResendFirst = 1000;  // ... before any round trip was measured
constexpr int64_t ChunkResendMax = 3000;    // ... and at most (a slow link's round trip)
constexpr size_t ChunksPerFrame = 16;       // chunks a host sends one member per frame at most
constexpr int MaxStepsPerFrame = 20;        // steps a frame runs at most (catching up)
constexpr int TurnsDatagramsPerSend = 8;    // Turns datagrams to one member per SendInterval at most
constexpr size_t MaxHashes = 16;            // hashes kept for comparison
constexpr int64_t Minute = 60000;

// A member as its host sees it.
struct TMember {
  std::string Address;
  uint32_t Ip = 0;
  int32_t Player = 0;
  TPublicKey Public{};  // the member's key of this join
  TKey Key{};           // the MAC key shared with it
  int64_t LastHeard = 0;
  double LagMs = 0;         // how long it has held the game, leaking at LagLeak
  int32_t Held = -1;        // the member holds every turn up to this one
  int32_t Ran = -1;         // the last turn it ran
  int32_t SentUpTo = -1;    // the last turn sent to it
  uint32_t CommandsIn = 0;  // its commands taken so far (the next sequence number expected)
  int64_t LastSend = -1000000;
  bool Joined = false;  // has loaded the world it was sent
  TDropReason Drop{};   // set: dropped at the end of the frame
  // The world it is being sent, and which chunks it holds.
  uint32_t WorldNumber = 0;
  std::vector<uint8_t> World{};
  int32_t WorldTurn = 0;
  int64_t WorldSince = 0;             // ms the transfer began
  size_t WorldBytesSent = 0;          // of this transfer, resends included: WorldBudget at most
  int64_t LastChunkSent = 0;          // ms
  double RoundTrip = -1;              // ms from a chunk sent to its acknowledgement, smoothed; -1 none yet
  std::vector<uint8_t> ChunkSends{};  // times each chunk was sent (a round trip is timed on the first only)
  std::vector<bool> ChunkHeld{};
  std::vector<int64_t> ChunkSent{};
  std::deque<int64_t> Divergences{};       // ms of its divergences in the last minute
  std::map<int32_t, uint64_t> Reported{};  // its hashes at report turns, until compared
  int32_t LastReport = -1;                 // the turn of its last hash report: they come in order
};

struct THost {
  std::vector<TMember> Members;
  std::map<int32_t, std::vector<TCommand>> Turns;         // closed turns still needed, and the future ones
  std::map<int32_t, std::deque<TCommand>> Pending;        // per player, not yet in a turn
  std::map<int32_t, uint64_t> Hashes;                     // own hashes at report turns
  std::map<std::string, std::deque<int64_t>> WorldsSent;  // ms of the worlds sent each address in the last minute
  bool WaitingShown = false;
  int64_t WaitingSaid = -1000000;  // ms
};

struct TMemberSide {
  std::string Host;
  uint32_t HostIp = 0;
  TKeyPair Keys{};   // this join's
  TCookie Cookie{};  // the host's challenge; zeros before it
  TKey Key{};        // shared with the host once challenged
  bool HaveKey = false;
  int64_t LastHeard = 0;
  int64_t HelloStart = -1;  // Hellos are being sent since then; -1 once the host answered
  int64_t LastHello = 0;
  bool Loaded = false;      // the host's world is loaded: turns run
  bool EverLoaded = false;  // a world from the host was loaded once (the lone world is gone)
  std::map<int32_t, std::vector<TCommand>> Turns;
  int32_t Held = -1;
  std::deque<std::pair<uint32_t, TCommand>> Outbox;  // not yet taken by the host
  uint32_t NextSequence = 0;
  int64_t LastSend = -1000000;
  // The world being received, and the number of the last one loaded.
  uint32_t LoadedWorld = 0;
  uint32_t WorldNumber = 0;
  int32_t WorldTurn = -1;
  uint32_t WorldSize = 0;
  std::vector<std::vector<uint8_t>> Chunks;
  size_t ChunksHeld = 0;
};

struct TSession {
  TSessionRole Role = TSessionRole::Alone;
  uint32_t Id = 0;
  int32_t NextTurn = 0;    // the turn run next
  int64_t StepDebt = 0;    // ms of world time due but not yet run
  int64_t LastFrame = -1;  // wall ms of the last AdvanceWorld
  bool Waiting = false;
  THost Host;
  TMemberSide Member;
};

TSession S;

// The host's keys for the whole run: its X25519 pair, whose public half goes
// in every Challenge, and the secret its cookies are made with.
struct THostKeys {
  bool Made = false;
  TKeyPair Pair{};
  TKey CookieSecret{};
};
THostKeys HostKeys;

const THostKeys& Keys() {
  if (!HostKeys.Made) {
    HostKeys.Pair = NewKeyPair();
    RandomBytes(HostKeys.CookieSecret);
    HostKeys.Made = true;
  }
  return HostKeys;
}

// ---------------------------------------------------------------------------
// [SECTION] Both sides

int64_t WallNow() { return FrameClock.Now; }

void Console(const std::string& text) {
  if (SessionNet.Console) SessionNet.Console(text);
}
void Send(const std::string& address, const std::vector<uint8_t>& bytes) {
  if (SessionNet.Send) SessionNet.Send(address, bytes);
}
// A datagram of a kind that carries a MAC, under the key of its receiver.
void SendSealed(const std::string& address, std::vector<uint8_t> bytes, const TKey& key) {
  AppendMac(bytes, key);
  Send(address, bytes);
}

// A log entry that cannot stop a turn half-way: a failure loses the entry.
void Log(const std::string& line) {
  try {
    WriteLog(line, 0);
  } catch (const std::exception&) {
  }
}

std::string Hex(uint64_t v) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

std::string PlayerName(int32_t player) { return "Player #" + std::to_string(int64_t{player} - 1); }

// What every console says of a player the host dropped.
std::string DropLine(int32_t player, uint32_t reason) {
  const std::string who = PlayerName(player);
  switch (reason) {
    case DropLeft: return who + " left the shared game";
    case DropSilent: return who + " is silent: dropped from the shared game";
    case DropBehind: return who + " fell behind: dropped from the shared game";
    case DropNotLoaded: return who + " did not load the world in time: dropped from the shared game";
    case DropDiverging: return who + " keeps diverging: dropped from the shared game";
    default: return who + " was dropped from the shared game";
  }
}
// ... and what the dropped copy itself says.
std::string DroppedHereLine(uint32_t reason) {
  const char* why = reason == DropBehind      ? "it fell behind"
                    : reason == DropNotLoaded ? "it did not load the world in time"
                    : reason == DropDiverging ? "it keeps diverging"
                    : reason == DropSilent    ? "it was silent"
                                              : "no reason given";
  return std::string("The host dropped this copy from the shared game (") + why +
         "): this copy is its own host again, with its world";
}

void SubmitShared(const TCommand& cmd);

void EnterSession(TSessionRole role) {
  S.Role = role;
  S.StepDebt = 0;
  S.LastFrame = WallNow();
  SubmitCommand = SubmitShared;
}

void BackToAlone(const std::string& line) {
  if (!line.empty()) Console(line);
  // The world's times run on from the frame clock again.
  if (WorldClock != &FrameClock) ShiftWorldTime(FrameClock.Now - WorldClock->Now);
  S = TSession{};
  LeaveSharedTime();
  SubmitCommand = [](const TCommand& cmd) { ApplyCommand(cmd, false); };
}

// Runs the next turn with its commands; the hash at report turns (else 0).
uint64_t RunTurn(const std::vector<TCommand>& commands) {
  StepSharedWorld(commands);
  const int32_t t = S.NextTurn++;
  if (t % HashEvery != 0) return 0;
  const uint64_t h = WorldHash();
  Log("World hash at turn " + std::to_string(t) + ": " + Hex(h));
  return h;
}

// Drops the entries of a time list older than a minute.
void ForgetOlderThanAMinute(std::deque<int64_t>& times, int64_t now) {
  while (!times.empty() && now - times.front() > Minute) times.pop_front();
}

// ---------------------------------------------------------------------------
// [SECTION] Host

TMember* MemberAt(const std::string& address) {
  for (TMember& m : S.Host.Members)
    if (m.Address == address) return &m;
  return nullptr;
}

void SendToMember(TMember& m, std::vector<uint8_t> bytes) { SendSealed(m.Address, std::move(bytes), m.Key); }

// Starts sending the member the world as it stands before the next turn.
void SendWorldTo(TMember& m) {
  const int64_t now = WallNow();
  m.World = SaveWorld(DefinitionsDigest());
  m.WorldNumber += 1;
  m.WorldTurn = S.NextTurn;
  m.WorldSince = now;
  m.WorldBytesSent = 0;
  S.Host.WorldsSent[m.Address].push_back(now);
  const size_t chunks = (m.World.size() + ChunkBytes - 1) / ChunkBytes;
  m.ChunkHeld.assign(chunks, false);
  m.ChunkSent.assign(chunks, -1000000);
  m.ChunkSends.assign(chunks, 0);
  m.Joined = false;
  m.Held = m.WorldTurn - 1;
  m.Ran = m.WorldTurn - 1;
  m.SentUpTo = std::max(m.SentUpTo, m.WorldTurn - 1);  // turns sent before a repair stay sent
  m.LagMs = 0;
  m.Reported.clear();
  m.LastReport = m.WorldTurn - 1;
}

// Whether the address may be sent a world now: at most WorldsPerMinute a
// minute, one every ResyncInterval, whether it stayed a member or joined
// again (a copy that joins and vanishes in a loop gets no more).
bool MayResendWorld(const std::string& address, int64_t now) {
  for (auto it = S.Host.WorldsSent.begin(); it != S.Host.WorldsSent.end();) {
    ForgetOlderThanAMinute(it->second, now);
    it = it->second.empty() ? S.Host.WorldsSent.erase(it) : std::next(it);
  }
  const auto it = S.Host.WorldsSent.find(address);
  if (it == S.Host.WorldsSent.end()) return true;
  return it->second.size() < WorldsPerMinute && now - it->second.back() >= ResyncInterval;
}
// The first world of a join needs only the minute's count.
bool MaySendJoinWorld(const std::string& address, int64_t now) {
  MayResendWorld(address, now);
  const auto it = S.Host.WorldsSent.find(address);
  return it == S.Host.WorldsSent.end() || it->second.size() < WorldsPerMinute;
}

void StartHosting() {
  S.Id = RandomU32() | 1u;
  S.NextTurn = 0;
  EnterSharedTime(WorldClock->Now);
  EnterSession(TSessionRole::Host);
  for (int32_t t = 0; t < CommandDelay; ++t) S.Host.Turns[t];
  Console("Hosting a shared game: every player's commands run here turn by turn");
}

// A Hello: refused, challenged (an address not yet proved: the answer is
// smaller than the Hello, and nothing is kept), or, echoing its cookie, the
// joiner becomes a member and its world starts out.
void HostHello(std::span<const uint8_t> d, const std::string& sender) {
  const auto hello = DecodeHello(d);
  uint32_t ip = 0;
  const int32_t team = SessionNet.ClientTeam ? SessionNet.ClientTeam(sender) : 0;
  if (team <= 0 || !ParseAddress(sender, ip)) return;  // a copy joins first with the basic join request
  if (!hello) {
    // A Hello of another version (shorter): a Refuse, which its reader takes
    // whole, smaller than the Hello it answers.
    if (d.size() >= SessionHeaderSize + 4 && ReadU32LE(d, SessionHeaderSize) != SessionVersion &&
        EncodeRefuse({}).size() <= d.size())
      Send(sender, EncodeRefuse({.Reason = 2}));
    return;
  }
  const uint32_t reason = hello->Version != SessionVersion ? 2 : hello->Digest != DefinitionsDigest() ? 1 : 0;
  if (reason) {
    Send(sender, EncodeRefuse({.Reason = reason, .Echo = EchoOf(hello->Public)}));
    return;
  }
  if (S.Role == TSessionRole::Member) return;  // a member hosts nobody
  const THostKeys& keys = Keys();
  const int64_t now = WallNow();
  if (!CheckCookie(keys.CookieSecret, ip, hello->Public, now, hello->Cookie)) {
    const TChallenge c{.Cookie = MakeCookie(keys.CookieSecret, ip, hello->Public, now / CookieSlotMs),
                       .Echo = EchoOf(hello->Public),
                       .HostPublic = keys.Pair.Public};
    Send(sender, EncodeChallenge(S.Id, c));
    return;
  }
  TMember* m = MemberAt(sender);
  if (m && m->Public == hello->Public) {
    m->LastHeard = now;  // its Hello again, while the world is on its way
    return;
  }
  if (!MaySendJoinWorld(sender, now)) {  // joined too often: it may try again later
    Send(sender, EncodeRefuse({.Reason = 3, .Echo = EchoOf(hello->Public)}));
    return;
  }
  const auto key = SharedKey(keys.Pair.Private, hello->Public, keys.Pair.Public, hello->Public);
  if (!key) return;
  if (m) {  // the same address with a new join: the copy started again
    *m = TMember{.Address = sender, .Ip = ip, .Player = team};
  } else {
    if (S.Host.Members.size() >= MaxMembers) return;
    if (S.Role == TSessionRole::Alone) StartHosting();
    S.Host.Members.push_back(TMember{.Address = sender, .Ip = ip, .Player = team});
    m = &S.Host.Members.back();
  }
  m->Public = hello->Public;
  m->Key = *key;
  m->LastHeard = now;
  SendWorldTo(*m);
  Console(PlayerName(team) + " joins the shared game: sending the world (" + std::to_string(Units.size()) + " units, " +
          std::to_string(m->World.size()) + " bytes)");
}

// An acknowledgement, checked against what was sent: turns never sent, a
// run turn past the held ones, another world's chunks are refused whole.
void HostAck(const TAck& a, TMember& m) {
  if (a.WorldNumber != m.WorldNumber) return;
  if (!m.Joined) {
    if (a.Chunks.size() == m.ChunkHeld.size())
      for (size_t i = 0; i < a.Chunks.size(); ++i) {
        if (!a.Chunks[i] || m.ChunkHeld[i]) continue;
        m.ChunkHeld[i] = true;
        if (m.ChunkSends[i] != 1) continue;  // which send it answers is unknown
        const double sample = static_cast<double>(std::clamp<int64_t>(WallNow() - m.ChunkSent[i], 0, ChunkResendMax));
        m.RoundTrip = m.RoundTrip < 0 ? sample : m.RoundTrip + (sample - m.RoundTrip) / 8;
      }
    // Loaded: no chunks left to report, at the world's turn.
    if (!a.Chunks.empty() || a.Ran < m.WorldTurn - 1 || a.Held < m.WorldTurn - 1) return;
  }
  if (a.Held > m.SentUpTo || a.Ran > a.Held) return;
  if (!m.Joined) {
    m.Joined = true;
    m.World.clear();
    m.World.shrink_to_fit();
    Console(PlayerName(m.Player) + " joined the shared game at turn " + std::to_string(m.WorldTurn));
  }
  m.Held = std::max(m.Held, a.Held);
  m.Ran = std::max(m.Ran, a.Ran);
}

// A player's command into its queue; false when the queue is full.
bool Queue(TCommand c) {
  std::deque<TCommand>& q = S.Host.Pending[c.Player];
  if (q.size() >= CommandsWaiting) return false;
  q.push_back(std::move(c));
  return true;
}

void HostCommands(const TCommandBatch& b, TMember& m) {
  for (size_t k = 0; k < b.Commands.size(); ++k) {
    if (b.FirstSequence + static_cast<uint32_t>(k) != m.CommandsIn) continue;  // had it, or a gap: it comes again
    TCommand c = b.Commands[k];
    c.Player = m.Player;  // the player is the host's to say, not the member's
    // A full queue refuses the command but takes it: the member (whose own
    // queue of commands on their way is bounded too) does not send it again.
    Queue(std::move(c));
    ++m.CommandsIn;
  }
}

// Compares what the member reported with the host's own hash of that turn,
// once both are known (a member may run a turn before its host does).
void CompareHashes(TMember& m) {
  const int64_t now = WallNow();
  for (auto it = m.Reported.begin(); it != m.Reported.end();) {
    const auto own = S.Host.Hashes.find(it->first);
    if (own == S.Host.Hashes.end()) {
      // Not run here yet; a report older than every hash kept is dropped.
      if (!S.Host.Hashes.empty() && it->first < S.Host.Hashes.begin()->first)
        it = m.Reported.erase(it);
      else
        ++it;
      continue;
    }
    const int32_t turn = it->first;
    const bool same = own->second == it->second;
    it = m.Reported.erase(it);
    if (same) continue;
    ForgetOlderThanAMinute(m.Divergences, now);

    m.Divergences.push_back(now);
    if (m.Divergences.size() > DivergencesPerMinute) {
      m.Drop = DropDiverging;
      return;
    }
    // One world at most every ResyncInterval, WorldsPerMinute a minute: the
    // next report asks again.
    if (!MayResendWorld(m.Address, now)) continue;
    const std::string line = "The game has diverged at turn " + std::to_string(turn) + " (" + PlayerName(m.Player) +
                             "): sending the world again";
    Console(line);
    Log(line);
    for (TMember& other : S.Host.Members) SendToMember(other, EncodeDivergence(S.Id, {turn, m.Player}));
    SendWorldTo(m);
    return;
  }
}

void HostHash(const THashReport& h, TMember& m) {
  // Only report turns it can have run of the world it holds, each once.
  if (!m.Joined || m.Reported.size() >= MaxHashes || h.Turn % HashEvery != 0 || h.Turn <= m.LastReport ||
      h.Turn > m.SentUpTo)
    return;
  m.LastReport = h.Turn;
  m.Reported[h.Turn] = h.Hash;
  CompareHashes(m);
}

// Closes the turn CommandDelay ahead with the waiting commands that fit:
// the players in turn, one command each round, CommandsPerTurn each at most,
// so that one player's flood never delays another's orders.
void CloseTurn() {
  std::vector<TCommand>& turn = S.Host.Turns[S.NextTurn + CommandDelay];
  size_t bytes = 1;
  for (size_t round = 0; round < CommandsPerTurn; ++round) {
    bool took = false;
    for (auto& [player, q] : S.Host.Pending) {
      if (q.empty() || turn.size() >= 255) continue;
      const size_t size = EncodedTurnSize({q.front()}) - 1;
      if (bytes + size > TurnBytesLimit) continue;
      bytes += size;
      turn.push_back(std::move(q.front()));
      q.pop_front();
      took = true;
    }
    if (!took) break;
  }
  std::erase_if(S.Host.Pending, [](const auto& p) { return p.second.empty(); });
}

// The joined member furthest behind, when it is more than MaxLead behind.
TMember* Laggard() {
  TMember* slow = nullptr;
  for (TMember& m : S.Host.Members)
    if (m.Joined && !m.Drop && m.Ran < S.NextTurn - 1 - MaxLead && (!slow || m.Ran < slow->Ran)) slow = &m;
  return slow;
}

// Waits for the member furthest behind, if one is too far behind: the time
// it holds the game counts against it (every frame, stepping due or not).
bool HostWaits(int64_t elapsed) {
  TMember* slow = Laggard();
  S.Waiting = slow != nullptr;
  if (!slow) {
    S.Host.WaitingShown = false;
    return false;
  }
  // Said once a wait, and no more than every 10 s: a member that keeps the
  // game waiting must not flood the console.
  if (!S.Host.WaitingShown && WallNow() - S.Host.WaitingSaid >= 10000) {
    Console("Waiting for " + PlayerName(slow->Player) + "...");
    S.Host.WaitingSaid = WallNow();
  }
  S.Host.WaitingShown = true;
  S.StepDebt = 0;
  slow->LagMs += static_cast<double>(elapsed);
  return true;
}

void HostSteps(int steps, int64_t elapsed) {
  if (HostWaits(elapsed)) return;
  for (int i = 0; i < steps; ++i) {
    if (HostWaits(0)) return;
    CloseTurn();
    const int32_t t = S.NextTurn;
    const uint64_t h = RunTurn(S.Host.Turns[t]);
    S.StepDebt -= StepMs;
    if (t % HashEvery != 0) continue;
    S.Host.Hashes[t] = h;
    while (S.Host.Hashes.size() > MaxHashes) S.Host.Hashes.erase(S.Host.Hashes.begin());
    for (TMember& m : S.Host.Members)
      if (m.Joined) CompareHashes(m);
  }
}

// Every turn the member does not hold yet, as many as one datagram carries.
void HostSendTurns(TMember& m) {
  // Every turn the member does not hold yet, in as many datagrams as they
  // take (a few at most): busy turns fill a datagram each, and one datagram
  // an interval would fall behind the game.
  int32_t first = m.Held + 1;
  for (int k = 0; k < TurnsDatagramsPerSend; ++k) {
    TTurns t{.CommandsTaken = m.CommandsIn, .FirstTurn = first};
    size_t bytes = SessionHeaderSize + 12 + MacSize;
    for (auto it = S.Host.Turns.find(t.FirstTurn); it != S.Host.Turns.end(); ++it) {
      if (it->first != t.FirstTurn + static_cast<int32_t>(t.Turns.size())) break;
      bytes += EncodedTurnSize(it->second);
      if (bytes > MaxSessionDatagram || t.Turns.size() == UINT16_MAX) break;
      t.Turns.push_back(it->second);
    }
    const int32_t count = static_cast<int32_t>(t.Turns.size());
    if (count) m.SentUpTo = std::max(m.SentUpTo, t.FirstTurn + count - 1);
    SendToMember(m, EncodeTurns(S.Id, t));
    first += count;
    if (!count || !S.Host.Turns.count(first)) break;
  }
}

// How long a chunk may go unacknowledged before it is sent again: twice the
// round trip and the acknowledgements' interval, so that a slow link does
// not spend the world's budget on chunks still on their way.
int64_t ChunkResendMs(const TMember& m) {
  if (m.RoundTrip < 0) return ChunkResendFirst;
  return std::clamp<int64_t>(static_cast<int64_t>(2 * m.RoundTrip) + 2 * SendInterval, ChunkResend, ChunkResendMax);
}

// World bytes one transfer may send, resends included: a member that
// acknowledges nothing cannot keep the world flowing.
size_t WorldBudget(const TMember& m) { return 2 * m.World.size() + ChunkBytes; }

// The chunks of its world the member does not hold, paced: a window of
// chunks on their way, each sent again when not acknowledged in time.
void HostSendChunks(TMember& m) {
  const int64_t now = WallNow();
  const int64_t resend = ChunkResendMs(m);
  size_t onTheirWay = 0;
  for (size_t i = 0; i < m.ChunkHeld.size(); ++i)
    if (!m.ChunkHeld[i] && now - m.ChunkSent[i] < resend) ++onTheirWay;
  size_t sent = 0;
  for (size_t i = 0; i < m.ChunkHeld.size() && sent < ChunksPerFrame && onTheirWay < ChunkWindow; ++i) {
    if (m.ChunkHeld[i] || now - m.ChunkSent[i] < resend) continue;
    const size_t from = i * ChunkBytes, n = std::min(ChunkBytes, m.World.size() - from);
    if (m.WorldBytesSent + n > WorldBudget(m)) break;
    TChunk c{.WorldNumber = m.WorldNumber,
             .WorldTurn = m.WorldTurn,
             .WorldSize = static_cast<uint32_t>(m.World.size()),
             .Index = static_cast<uint16_t>(i),
             .Count = static_cast<uint16_t>(m.ChunkHeld.size())};
    c.Bytes.assign(m.World.begin() + static_cast<std::ptrdiff_t>(from),
                   m.World.begin() + static_cast<std::ptrdiff_t>(from + n));
    SendToMember(m, EncodeChunk(S.Id, c));
    m.ChunkSent[i] = now;
    m.ChunkSends[i] = static_cast<uint8_t>(std::min(m.ChunkSends[i] + 1, 255));
    m.LastChunkSent = now;
    m.WorldBytesSent += n;
    ++sent;
    ++onTheirWay;
  }
}

// Why the member must go now, if it must.
std::optional<TDropReason> DropReason(const TMember& m, int64_t now) {
  if (m.Drop) return m.Drop;
  if (now - m.LastHeard > SilenceLimit) return DropSilent;
  if (m.Joined && m.LagMs > static_cast<double>(LagLimit)) return DropBehind;
  // Loading: within the deadline, and while the budget lasts (the last
  // chunks given the time to be acknowledged).
  if (!m.Joined && (now - m.WorldSince > LoadLimit ||
                    (m.WorldBytesSent + ChunkBytes > WorldBudget(m) && now - m.LastChunkSent > ChunkResendMs(m))))
    return DropNotLoaded;
  return std::nullopt;
}

void Notify(TDropped notice) {
  for (TMember& m : S.Host.Members) SendToMember(m, EncodeDropped(S.Id, notice));
}

void HostFrame(int64_t elapsed) {
  const int64_t now = WallNow();
  for (size_t i = 0; i < S.Host.Members.size();) {
    TMember& m = S.Host.Members[i];
    m.LagMs = std::max(0.0, m.LagMs - LagLeak * static_cast<double>(elapsed));
    if (const auto why = DropReason(m, now)) {
      // Every console says so, the dropped copy included; its slot is freed.
      const TDropped notice{.Player = m.Player, .Reason = *why};
      const std::string address = m.Address;
      Console(DropLine(m.Player, *why));
      Notify(notice);
      S.Host.Members.erase(S.Host.Members.begin() + static_cast<std::ptrdiff_t>(i));
      if (SessionNet.FreeClient) SessionNet.FreeClient(address);
      continue;
    }
    if (!m.Joined) {
      HostSendChunks(m);
    } else if (now - m.LastSend >= SendInterval) {
      HostSendTurns(m);
      m.LastSend = now;
    }
    ++i;
  }
  // Turns every member holds (and no member being sent a world needs) go.
  int32_t keep = S.NextTurn;
  for (const TMember& m : S.Host.Members) keep = std::min(keep, m.Joined ? m.Held + 1 : m.WorldTurn);
  S.Host.Turns.erase(S.Host.Turns.begin(), S.Host.Turns.lower_bound(keep));
}

// ---------------------------------------------------------------------------
// [SECTION] Member

void SendToHost(std::vector<uint8_t> bytes) {
  if (S.Member.HaveKey) SendSealed(S.Member.Host, std::move(bytes), S.Member.Key);
}

void MemberSendHello() {
  TMemberSide& ms = S.Member;
  Send(ms.Host,
       EncodeHello(
           {.Version = SessionVersion, .Digest = DefinitionsDigest(), .Public = ms.Keys.Public, .Cookie = ms.Cookie}));
  ms.LastHello = WallNow();
}

void MemberSendAck() {
  TMemberSide& ms = S.Member;
  TAck a{.Held = ms.Held, .Ran = S.NextTurn - 1, .WorldNumber = ms.WorldNumber};
  if (ms.WorldNumber != ms.LoadedWorld)
    for (const auto& c : ms.Chunks) a.Chunks.push_back(!c.empty());
  SendToHost(EncodeAck(S.Id, a));
}

void MemberSendCommands() {
  TMemberSide& ms = S.Member;
  if (ms.Outbox.empty()) return;
  TCommandBatch b{.FirstSequence = ms.Outbox.front().first};
  size_t bytes = SessionHeaderSize + 8 + MacSize;
  for (const auto& [sequence, cmd] : ms.Outbox) {
    bytes += EncodedTurnSize({cmd}) - 1;
    if (bytes > MaxSessionDatagram || b.Commands.size() == 255) break;
    b.Commands.push_back(cmd);
  }
  SendToHost(EncodeCommandBatch(S.Id, b));
}

// A chunk of a world newer than the one loaded; the world once whole. The
// copy runs the turns it holds until then.
void MemberChunk(const TChunk& c) {
  TMemberSide& ms = S.Member;
  if (c.WorldNumber <= ms.LoadedWorld || c.WorldNumber < ms.WorldNumber) return;  // an old world
  if (c.WorldNumber != ms.WorldNumber) {
    ms.WorldNumber = c.WorldNumber;
    ms.WorldTurn = c.WorldTurn;
    ms.WorldSize = c.WorldSize;
    ms.Chunks.assign(c.Count, {});
    ms.ChunksHeld = 0;
  }
  if (c.WorldTurn != ms.WorldTurn || c.WorldSize != ms.WorldSize || c.Count != ms.Chunks.size()) return;
  if (!ms.Chunks[c.Index].empty()) return;
  ms.Chunks[c.Index] = c.Bytes;
  if (++ms.ChunksHeld < c.Count) return;
  std::vector<uint8_t> world;
  world.reserve(ms.WorldSize);
  for (const auto& chunk : ms.Chunks) world.insert(world.end(), chunk.begin(), chunk.end());
  int64_t now = 0;
  const std::string why = LoadWorld(world, DefinitionsDigest(), now);
  if (!why.empty()) {
    Console("The host's world could not be read (" + why + "): asking again");
    ms.Chunks.assign(c.Count, {});
    ms.ChunksHeld = 0;
    return;
  }
  const bool again = ms.EverLoaded;
  EnterSharedTime(now);
  S.NextTurn = c.WorldTurn;
  S.StepDebt = 0;
  ms.Loaded = ms.EverLoaded = true;
  ms.LoadedWorld = c.WorldNumber;
  ms.Chunks.clear();
  ms.ChunksHeld = 0;
  // The turns from the world's on: those still held count, even when this
  // copy had run past the world's turn (they are the same turns).
  ms.Turns.erase(ms.Turns.begin(), ms.Turns.lower_bound(c.WorldTurn));
  ms.Held = c.WorldTurn - 1;
  while (ms.Turns.count(ms.Held + 1)) ++ms.Held;
  Console(std::string(again ? "The host's world replaces this copy's again" : "Joined the shared game") + " at turn " +
          std::to_string(c.WorldTurn) + ": " + std::to_string(Units.size()) + " units");
  MemberSendAck();
}

void MemberTurns(const TTurns& t) {
  TMemberSide& ms = S.Member;
  if (t.CommandsTaken <= ms.NextSequence)
    while (!ms.Outbox.empty() && ms.Outbox.front().first < t.CommandsTaken) ms.Outbox.pop_front();
  // Only turns within a window past the last held are kept: memory stays bounded.
  for (size_t k = 0; k < t.Turns.size(); ++k) {
    const int64_t turn = int64_t{t.FirstTurn} + static_cast<int64_t>(k);
    if (turn <= ms.Held) continue;
    if (turn > int64_t{ms.Held} + TurnsAhead) break;
    ms.Turns.try_emplace(static_cast<int32_t>(turn), t.Turns[k]);
  }
  while (ms.Held < INT32_MAX && ms.Turns.count(ms.Held + 1)) ++ms.Held;
}

void MemberSteps(int due) {
  TMemberSide& ms = S.Member;
  if (!ms.Loaded) return;
  // The pace of the wall clock; faster when far behind the turns held.
  const int32_t available = ms.Held - S.NextTurn + 1;
  int steps = std::min(due, available);
  if (available > 2 * CommandDelay) steps = std::min(available - CommandDelay, MaxStepsPerFrame);
  const bool catchingUp = steps > due;
  S.Waiting = available <= 0 && due > 0;
  for (int i = 0; i < steps; ++i) {
    const auto it = ms.Turns.find(S.NextTurn);
    const int32_t t = S.NextTurn;
    const uint64_t h = RunTurn(it->second);
    ms.Turns.erase(it);
    S.StepDebt -= StepMs;
    if (t % HashEvery == 0) SendToHost(EncodeHashReport(S.Id, {t, h}));
  }
  // Waiting, the debt stays small so the copy does not rush afterwards.
  if (S.Waiting) S.StepDebt = std::min<int64_t>(S.StepDebt, 2 * CommandDelay * StepMs);
  if (catchingUp) S.StepDebt = std::max<int64_t>(S.StepDebt, 0);
}

void MemberFrame() {
  TMemberSide& ms = S.Member;
  const int64_t now = WallNow();
  if (ms.HelloStart >= 0) {
    if (now - ms.HelloStart > HelloLimit) {
      BackToAlone(
          "The host speaks only the basic protocol: chat and unit creation reach it, the battle stays on each screen");
      return;
    }
    if (now - ms.LastHello >= HelloInterval) MemberSendHello();
    return;
  }
  if (now - ms.LastHeard > SilenceLimit) {
    BackToAlone("The host is silent: this copy is its own host again, with its world");
    return;
  }
  if (now - ms.LastSend >= SendInterval) {
    MemberSendAck();
    MemberSendCommands();
    ms.LastSend = now;
  }
}

void SubmitShared(const TCommand& cmd) {
  TCommand c = cmd;
  c.Player = PlayerId;
  if (S.Role == TSessionRole::Host) {
    if (!Queue(std::move(c))) SetWarning("Too many commands waiting: this one is refused");
  } else if (S.Role == TSessionRole::Member) {
    if (S.Member.Outbox.size() >= CommandsWaiting) {
      SetWarning("Too many commands on their way to the host");
      return;
    }
    S.Member.Outbox.emplace_back(S.Member.NextSequence++, std::move(c));
    MemberSendCommands();
  }
}

void HandleAtHost(int32_t kind, std::span<const uint8_t> d, TMember& m) {
  m.LastHeard = WallNow();
  switch (kind) {
    case SessionAck:
      if (auto a = DecodeAck(d)) HostAck(*a, m);
      break;
    case SessionCommands:
      if (auto b = DecodeCommandBatch(d); b && m.Joined) HostCommands(*b, m);
      break;
    case SessionHash:
      if (auto h = DecodeHashReport(d)) HostHash(*h, m);
      break;
    default: break;
  }
}

// The host's answers to this copy's Hello (no MAC: there is no key yet);
// each counts only when it echoes this join's public key.
void MemberHandshake(int32_t kind, std::span<const uint8_t> d) {
  TMemberSide& ms = S.Member;
  if (ms.HelloStart < 0) return;
  const TEcho mine = EchoOf(ms.Keys.Public);
  if (kind == SessionRefuse) {
    const auto r = DecodeRefuse(d);
    if (!r || r->Echo != mine) return;
    BackToAlone(r->Reason == 1   ? "The host's unit and ability definitions differ from this copy's: chat and unit "
                                   "creation reach it, the battle stays on each screen"
                : r->Reason == 3 ? "The host takes no more joins from this copy for a minute: join again later"
                                 : "The host speaks another version of the shared game: not joining its world");
    return;
  }
  const auto c = DecodeChallenge(d);
  if (!c || c->Echo != mine || ms.HaveKey) return;
  const auto key = SharedKey(ms.Keys.Private, c->HostPublic, c->HostPublic, ms.Keys.Public);
  if (!key) return;
  ms.Cookie = c->Cookie;
  ms.Key = *key;
  ms.HaveKey = true;
  MemberSendHello();
}

void HandleAtMember(int32_t kind, uint32_t session, std::span<const uint8_t> d) {
  TMemberSide& ms = S.Member;
  // A world from the host names the session; after that, only that
  // session's datagrams count.
  if (kind == SessionChunk && session != S.Id && !ms.EverLoaded) S.Id = session;
  if (session != S.Id) return;
  ms.LastHeard = WallNow();
  ms.HelloStart = -1;
  switch (kind) {
    case SessionChunk:
      if (auto c = DecodeChunk(d)) MemberChunk(*c);
      break;
    case SessionTurns:
      if (auto t = DecodeTurns(d); t && ms.Loaded) MemberTurns(*t);
      break;
    case SessionDiverged:
      if (auto v = DecodeDivergence(d))
        Console("The game has diverged at turn " + std::to_string(v->Turn) + " (" + PlayerName(v->Player) +
                "): the host sends its world again");
      break;
    case SessionDropped:
      if (auto v = DecodeDropped(d)) {
        if (v->Player == PlayerId)
          BackToAlone(DroppedHereLine(v->Reason));
        else
          Console(DropLine(v->Player, v->Reason));
      }
      break;
    case SessionEnd: BackToAlone("The host has left: this copy is its own host again, with its world"); break;
    default: break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] The game's side

TSessionRole SessionRole() { return S.Role; }
bool InSharedGame() { return S.Role == TSessionRole::Host || (S.Role == TSessionRole::Member && S.Member.EverLoaded); }
int32_t SessionTurn() { return S.NextTurn; }
uint32_t SessionId() { return S.Id; }
bool SessionWaiting() { return S.Waiting; }

void AdvanceWorld() {
  // Alone, and while joining until the host's world arrives: the lone world.
  if (S.Role == TSessionRole::Alone || (S.Role == TSessionRole::Member && !S.Member.EverLoaded)) {
    UpdateGame();
    if (S.Role == TSessionRole::Member) MemberFrame();
    return;
  }
  const int64_t now = WallNow();
  const int64_t elapsed = std::clamp<int64_t>(now - S.LastFrame, 0, 1000);
  S.StepDebt += elapsed;
  S.LastFrame = now;
  const int due = static_cast<int>(std::min<int64_t>(S.StepDebt / StepMs, MaxStepsPerFrame));
  if (S.Role == TSessionRole::Host) {
    HostSteps(due, elapsed);
    HostFrame(elapsed);
  } else {
    MemberSteps(due);
    MemberFrame();
  }
}

void HandleSessionDatagram(std::span<const uint8_t> d, const std::string& sender) {
  const auto header = DecodeSessionHeader(d);
  if (!header) return;
  if (header->Kind == SessionHello) {
    HostHello(d, sender);
    return;
  }
  if (S.Role == TSessionRole::Member && sender == S.Member.Host) {
    if (!SessionKindHasMac(header->Kind)) {
      MemberHandshake(header->Kind, d);
    } else if (S.Member.HaveKey) {
      if (const auto body = CheckMac(d, S.Member.Key)) HandleAtMember(header->Kind, header->Session, *body);
    }
    return;
  }
  if (S.Role != TSessionRole::Host || !SessionKindHasMac(header->Kind) || header->Session != S.Id) return;
  if (TMember* m = MemberAt(sender))
    if (const auto body = CheckMac(d, m->Key)) HandleAtHost(header->Kind, *body, *m);
}

void SessionJoinedServer() {
  LeaveSession();
  EnterSession(TSessionRole::Member);
  TMemberSide& ms = S.Member;
  ms.Host = SessionNet.ServerAddress ? SessionNet.ServerAddress() : "";
  ParseAddress(ms.Host, ms.HostIp);
  ms.Keys = NewKeyPair();
  ms.HelloStart = WallNow();
  ms.LastHello = WallNow() - HelloInterval;
  ms.LastHeard = WallNow();
  // Until the host's world arrives, the copy plays on alone.
  SubmitCommand = [](const TCommand& cmd) {
    if (S.Member.EverLoaded)
      SubmitShared(cmd);
    else
      ApplyCommand(cmd, false);
  };
}

void SessionClientLeft(const std::string& address) {
  if (S.Role != TSessionRole::Host) return;
  if (TMember* m = MemberAt(address)) m->Drop = DropLeft;
}

bool IsSessionMember(const std::string& address) { return S.Role == TSessionRole::Host && MemberAt(address); }

bool IsSessionPeer(uint32_t address) {
  if (S.Role == TSessionRole::Member) return address == S.Member.HostIp;
  if (S.Role == TSessionRole::Host)
    for (const TMember& m : S.Host.Members)
      if (m.Ip == address) return true;
  return false;
}

void LeaveSession() {
  if (S.Role == TSessionRole::Host)
    for (TMember& m : S.Host.Members) SendToMember(m, EncodeSessionHeader(SessionEnd, S.Id));
  if (S.Role != TSessionRole::Alone) BackToAlone("");
}

void ResetSession() { BackToAlone(""); }

bool HostCommand(const TCommand& cmd) {
  if (S.Role != TSessionRole::Host) return true;
  return Queue(cmd);
}

TSessionCounts SessionCounts() {
  TSessionCounts c;
  if (S.Role == TSessionRole::Host) {
    c.Members = S.Host.Members.size();
    c.TurnsKept = S.Host.Turns.size();
    for (const auto& [player, q] : S.Host.Pending) c.CommandsWaiting += q.size();
  } else if (S.Role == TSessionRole::Member) {
    c.TurnsKept = S.Member.Turns.size();
  }
  return c;
}
