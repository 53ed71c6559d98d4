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
#include <vector>

#include "base/FFPS.h"
#include "base/FLogs.h"
#include "network/FLockstep.h"
#include "world/FUnitLoad.h"
#include "world/FWorldState.h"

namespace {

// ---------------------------------------------------------------------------
// [SECTION] Settings and state

constexpr size_t TurnBytesLimit = MaxSessionDatagram - 24;  // the commands one turn may carry
constexpr int64_t HelloInterval = 500;                      // ms between Hellos until the host answers
constexpr int64_t HelloLimit = 5000;                        // ms without an answer: the host speaks the nine kinds only
constexpr int64_t SendInterval = 30;                        // ms between a copy's regular sends to a peer
constexpr int64_t ChunkResend = 150;                        // ms before a chunk not acknowledged goes again
constexpr size_t ChunksPerSend = 24;                        // chunks a host sends a newcomer per frame
constexpr int MaxStepsPerFrame = 20;                        // steps a frame runs at most (catching up)
constexpr size_t MaxHashes = 16;                            // hashes kept for comparison
constexpr size_t MaxOutbox = 255;                           // a member's commands not yet taken by the host

// A member as its host sees it.
struct TMember {
  std::string Address;
  int32_t Player = 0;
  int64_t LastHeard = 0;
  int32_t Held = -1;        // the member holds every turn up to this one
  int32_t Ran = -1;         // the last turn it ran
  uint32_t CommandsIn = 0;  // its commands taken so far (the next sequence number expected)
  int64_t LastSend = -1000000;
  bool Joined = false;  // has loaded the world it was sent
  // The world it is being sent, and which chunks it holds.
  std::vector<uint8_t> World{};
  int32_t WorldTurn = 0;
  std::vector<bool> ChunkHeld{};
  std::vector<int64_t> ChunkSent{};
  std::map<int32_t, uint64_t> Reported{};  // its hashes at report turns, until compared
};

struct THost {
  std::vector<TMember> Members;
  std::map<int32_t, std::vector<TCommand>> Turns;  // closed turns still needed, and the future ones
  std::deque<TCommand> Pending;                    // not yet in a turn
  std::map<int32_t, uint64_t> Hashes;              // own hashes at report turns
  bool WaitingShown = false;
};

struct TMemberSide {
  std::string Host;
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
  // The world being received.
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

// ---------------------------------------------------------------------------
// [SECTION] Both sides

int64_t WallNow() { return FrameClock.Now; }

void Console(const std::string& text) {
  if (SessionNet.Console) SessionNet.Console(text);
}
void Send(const std::string& address, const std::vector<uint8_t>& bytes) {
  if (SessionNet.Send) SessionNet.Send(address, bytes);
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

std::string PlayerName(int32_t player) { return "Player #" + std::to_string(player - 1); }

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

// ---------------------------------------------------------------------------
// [SECTION] Host

TMember* MemberAt(const std::string& address) {
  for (TMember& m : S.Host.Members)
    if (m.Address == address) return &m;
  return nullptr;
}

// Starts sending the member the world as it stands before the next turn.
void SendWorldTo(TMember& m) {
  m.World = SaveWorld(DefinitionsDigest());
  m.WorldTurn = S.NextTurn;
  const size_t chunks = (m.World.size() + ChunkBytes - 1) / ChunkBytes;
  m.ChunkHeld.assign(chunks, false);
  m.ChunkSent.assign(chunks, -1000000);
  m.Joined = false;
  m.Held = m.WorldTurn - 1;
  m.Ran = m.WorldTurn - 1;
  m.Reported.clear();
}

void StartHosting() {
  S.Id = static_cast<uint32_t>(SystemTicks() * 2654435761u) | 1u;
  S.NextTurn = 0;
  EnterSharedTime(WorldClock->Now);
  EnterSession(TSessionRole::Host);
  for (int32_t t = 0; t < CommandDelay; ++t) S.Host.Turns[t];
  Console("Hosting a shared game: every player's commands run here turn by turn");
}

void HostHello(std::span<const uint8_t> d, const std::string& sender) {
  const auto hello = DecodeHello(d);
  if (!hello) return;
  const int32_t team = SessionNet.ClientTeam ? SessionNet.ClientTeam(sender) : 0;
  if (team <= 0) return;  // a copy joins first with the basic join request
  const uint32_t reason = hello->Version != SessionVersion ? 2 : hello->Digest != DefinitionsDigest() ? 1 : 0;
  if (reason) {
    Send(sender, EncodeRefuse({reason}));
    return;
  }
  if (S.Role == TSessionRole::Member) return;  // a member hosts nobody
  if (S.Role == TSessionRole::Alone) StartHosting();
  TMember* m = MemberAt(sender);
  if (!m) {
    S.Host.Members.push_back(TMember{.Address = sender, .Player = team});
    m = &S.Host.Members.back();
  } else if (m->Joined) {
    return;  // a late duplicate
  }
  if (m->World.empty()) {
    SendWorldTo(*m);
    Console(PlayerName(team) + " joins the shared game: sending the world (" + std::to_string(Units.size()) +
            " units, " + std::to_string(m->World.size()) + " bytes)");
  }
  m->LastHeard = WallNow();
}

void HostAck(const TAck& a, TMember& m) {
  if (!m.Joined && a.WorldTurn == m.WorldTurn) {
    if (a.Chunks.size() == m.ChunkHeld.size())
      for (size_t i = 0; i < a.Chunks.size(); ++i) m.ChunkHeld[i] = m.ChunkHeld[i] || a.Chunks[i];
    // Loaded: no chunks left to report, and the turn before the world's held and run.
    if (a.Chunks.empty() && a.Held >= m.WorldTurn - 1 && a.Ran >= m.WorldTurn - 1) {
      m.Joined = true;
      m.World.clear();
      Console(PlayerName(m.Player) + " joined the shared game at turn " + std::to_string(m.WorldTurn));
    }
  }
  if (m.Joined) {
    m.Held = std::max(m.Held, a.Held);
    m.Ran = std::max(m.Ran, a.Ran);
  }
}

void HostCommands(const TCommandBatch& b, TMember& m) {
  for (size_t k = 0; k < b.Commands.size(); ++k) {
    if (b.FirstSequence + k != m.CommandsIn) continue;  // had it, or a gap: it comes again
    TCommand c = b.Commands[k];
    c.Player = m.Player;  // the player is the host's to say, not the member's
    S.Host.Pending.push_back(std::move(c));
    ++m.CommandsIn;
  }
}

// Compares what the member reported with the host's own hash of that turn,
// once both are known (a member may run a turn before its host does).
void CompareHashes(TMember& m) {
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
    const std::string line = "The game has diverged at turn " + std::to_string(turn) + " (" + PlayerName(m.Player) +
                             "): sending the world again";
    Console(line);
    Log(line);
    for (const TMember& other : S.Host.Members) Send(other.Address, EncodeDivergence(S.Id, {turn, m.Player}));
    SendWorldTo(m);
    return;
  }
}

void HostHash(const THashReport& h, TMember& m) {
  if (!m.Joined || m.Reported.size() >= MaxHashes) return;
  m.Reported[h.Turn] = h.Hash;
  CompareHashes(m);
}

// Closes the turn CommandDelay ahead with the pending commands that fit.
void CloseTurn() {
  std::vector<TCommand>& turn = S.Host.Turns[S.NextTurn + CommandDelay];
  size_t bytes = 1;
  while (!S.Host.Pending.empty() && turn.size() < 255) {
    const size_t size = EncodedTurnSize({S.Host.Pending.front()}) - 1;
    if (bytes + size > TurnBytesLimit) break;
    bytes += size;
    turn.push_back(std::move(S.Host.Pending.front()));
    S.Host.Pending.pop_front();
  }
}

// The joined member furthest behind, when it is more than MaxLead behind.
const TMember* Laggard() {
  const TMember* slow = nullptr;
  for (const TMember& m : S.Host.Members)
    if (m.Joined && m.Ran < S.NextTurn - 1 - MaxLead && (!slow || m.Ran < slow->Ran)) slow = &m;
  return slow;
}

void HostSteps(int steps) {
  for (int i = 0; i < steps; ++i) {
    if (const TMember* slow = Laggard()) {
      S.Waiting = true;
      if (!S.Host.WaitingShown) Console("Waiting for " + PlayerName(slow->Player) + "...");
      S.Host.WaitingShown = true;
      S.StepDebt = 0;
      return;
    }
    S.Waiting = false;
    S.Host.WaitingShown = false;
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
  TTurns t{.CommandsTaken = m.CommandsIn, .FirstTurn = m.Held + 1};
  size_t bytes = SessionHeaderSize + 12;
  for (auto it = S.Host.Turns.find(t.FirstTurn); it != S.Host.Turns.end(); ++it) {
    if (it->first != t.FirstTurn + static_cast<int32_t>(t.Turns.size())) break;
    bytes += EncodedTurnSize(it->second);
    if (bytes > MaxSessionDatagram) break;
    t.Turns.push_back(it->second);
  }
  Send(m.Address, EncodeTurns(S.Id, t));
}

void HostSendChunks(TMember& m) {
  const int64_t now = WallNow();
  size_t sent = 0;
  for (size_t i = 0; i < m.ChunkHeld.size() && sent < ChunksPerSend; ++i) {
    if (m.ChunkHeld[i] || now - m.ChunkSent[i] < ChunkResend) continue;
    const size_t from = i * ChunkBytes, n = std::min(ChunkBytes, m.World.size() - from);
    TChunk c{.WorldTurn = m.WorldTurn,
             .WorldSize = static_cast<uint32_t>(m.World.size()),
             .Index = static_cast<uint16_t>(i),
             .Count = static_cast<uint16_t>(m.ChunkHeld.size())};
    c.Bytes.assign(m.World.begin() + static_cast<std::ptrdiff_t>(from),
                   m.World.begin() + static_cast<std::ptrdiff_t>(from + n));
    Send(m.Address, EncodeChunk(S.Id, c));
    m.ChunkSent[i] = now;
    ++sent;
  }
}

void HostFrame() {
  const int64_t now = WallNow();
  for (size_t i = 0; i < S.Host.Members.size();) {
    TMember& m = S.Host.Members[i];
    if (now - m.LastHeard > SilenceLimit) {
      Console(PlayerName(m.Player) + " is silent: dropped from the shared game");
      S.Host.Members.erase(S.Host.Members.begin() + static_cast<std::ptrdiff_t>(i));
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

void MemberSendAck() {
  TMemberSide& ms = S.Member;
  TAck a{.Held = ms.Held, .Ran = S.NextTurn - 1, .WorldTurn = ms.WorldTurn};
  if (!ms.Loaded)
    for (const auto& c : ms.Chunks) a.Chunks.push_back(!c.empty());
  Send(ms.Host, EncodeAck(S.Id, a));
}

void MemberSendCommands() {
  TMemberSide& ms = S.Member;
  if (ms.Outbox.empty()) return;
  TCommandBatch b{.FirstSequence = ms.Outbox.front().first};
  size_t bytes = SessionHeaderSize + 8;
  for (const auto& [sequence, cmd] : ms.Outbox) {
    bytes += EncodedTurnSize({cmd}) - 1;
    if (bytes > MaxSessionDatagram || b.Commands.size() == 255) break;
    b.Commands.push_back(cmd);
  }
  Send(ms.Host, EncodeCommandBatch(S.Id, b));
}

void MemberChunk(const TChunk& c) {
  TMemberSide& ms = S.Member;
  if (c.WorldTurn != ms.WorldTurn || ms.Chunks.size() != c.Count) {
    if (ms.Loaded && c.WorldTurn < S.NextTurn) return;  // an old world, already loaded
    ms.WorldTurn = c.WorldTurn;
    ms.WorldSize = c.WorldSize;
    ms.Chunks.assign(c.Count, {});
    ms.ChunksHeld = 0;
    ms.Loaded = false;
  }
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
  ms.Held = std::max(ms.Held, c.WorldTurn - 1);
  ms.Turns.erase(ms.Turns.begin(), ms.Turns.lower_bound(c.WorldTurn));
  while (ms.Turns.count(ms.Held + 1)) ++ms.Held;
  Console(std::string(again ? "The host's world replaces this copy's again" : "Joined the shared game") + " at turn " +
          std::to_string(c.WorldTurn) + ": " + std::to_string(Units.size()) + " units");
  MemberSendAck();
}

void MemberTurns(const TTurns& t) {
  TMemberSide& ms = S.Member;
  while (!ms.Outbox.empty() && ms.Outbox.front().first < t.CommandsTaken) ms.Outbox.pop_front();
  for (size_t k = 0; k < t.Turns.size(); ++k) {
    const int32_t turn = t.FirstTurn + static_cast<int32_t>(k);
    if (turn > ms.Held && !ms.Turns.count(turn)) ms.Turns.emplace(turn, t.Turns[k]);
  }
  while (ms.Turns.count(ms.Held + 1)) ++ms.Held;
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
    if (t % HashEvery == 0) Send(ms.Host, EncodeHashReport(S.Id, {t, h}));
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
    if (now - ms.LastHello >= HelloInterval) {
      Send(ms.Host, EncodeHello({.Version = SessionVersion, .Digest = DefinitionsDigest()}));
      ms.LastHello = now;
    }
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
    S.Host.Pending.push_back(std::move(c));
  } else if (S.Role == TSessionRole::Member) {
    if (S.Member.Outbox.size() >= MaxOutbox) {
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

void HandleAtMember(int32_t kind, uint32_t session, std::span<const uint8_t> d) {
  TMemberSide& ms = S.Member;
  if (kind == SessionRefuse) {
    const auto r = DecodeRefuse(d);
    if (!r) return;
    BackToAlone(r->Reason == 1
                    ? "The host's unit and ability definitions differ from this copy's: chat and unit creation "
                      "reach it, the battle stays on each screen"
                    : "The host speaks another version of the shared game: not joining its world");
    return;
  }
  // A world from the host names the session (a new one after the host
  // restarted); after that, only that session's datagrams count.
  if (kind == SessionChunk && session != S.Id && !ms.Loaded) S.Id = session;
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
  S.StepDebt += std::clamp<int64_t>(now - S.LastFrame, 0, 1000);
  S.LastFrame = now;
  const int due = static_cast<int>(std::min<int64_t>(S.StepDebt / StepMs, MaxStepsPerFrame));
  if (S.Role == TSessionRole::Host) {
    HostSteps(due);
    HostFrame();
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
  } else if (S.Role == TSessionRole::Host) {
    if (TMember* m = MemberAt(sender); m && header->Session == S.Id) HandleAtHost(header->Kind, d, *m);
  } else if (S.Role == TSessionRole::Member && sender == S.Member.Host) {
    HandleAtMember(header->Kind, header->Session, d);
  }
}

void SessionJoinedServer() {
  LeaveSession();
  EnterSession(TSessionRole::Member);
  S.Member.Host = SessionNet.ServerAddress ? SessionNet.ServerAddress() : "";
  S.Member.HelloStart = WallNow();
  S.Member.LastHello = WallNow() - HelloInterval;
  S.Member.LastHeard = WallNow();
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
  auto& members = S.Host.Members;
  const auto it = std::find_if(members.begin(), members.end(), [&](const TMember& m) { return m.Address == address; });
  if (it == members.end()) return;
  Console(PlayerName(it->Player) + " left the shared game");
  members.erase(it);
}

bool IsSessionMember(const std::string& address) { return S.Role == TSessionRole::Host && MemberAt(address); }

void LeaveSession() {
  if (S.Role == TSessionRole::Host)
    for (const TMember& m : S.Host.Members) Send(m.Address, EncodeSessionHeader(SessionEnd, S.Id));
  if (S.Role != TSessionRole::Alone) BackToAlone("");
}

void ResetSession() { BackToAlone(""); }

void HostCommand(const TCommand& cmd) {
  if (S.Role == TSessionRole::Host) S.Host.Pending.push_back(cmd);
}
