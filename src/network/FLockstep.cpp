// Network layer: the socket, the client table and the protocol over them.
// Shared games: the turn runner, the host's and the members' sides, and the
// extension's datagrams.
#include "network/FLockstep.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "base/FFPS.h"
#include "base/FLogs.h"
#include "world/FUnitLoad.h"
#include "world/FWorldState.h"

namespace {

// ---------------------------------------------------------------------------
// Settings

constexpr size_t ChunkBytes = 960;
constexpr size_t TurnBytesLimit = MaxSessionDatagram - 24;  // the commands one turn may carry
constexpr int64_t HelloInterval = 500;                      // ms between Hellos until the host answers
constexpr int64_t HelloLimit = 5000;                        // ms without an answer: the host speaks the nine kinds only
constexpr int64_t SendInterval = 30;                        // ms between a copy's regular sends to a peer
constexpr int64_t ChunkResend = 150;                        // ms before a chunk not acknowledged goes again
constexpr size_t ChunksPerSend = 24;
constexpr int MaxStepsPerFrame = 20;  // catching up
constexpr size_t MaxHashes = 16;      // own hashes the host keeps for comparison

// ---------------------------------------------------------------------------
// Bytes

struct TOut {
  std::vector<uint8_t> b;
  void U8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) { Put(v, 2); }
  void U32(uint32_t v) { Put(v, 4); }
  void I32(int32_t v) { Put(static_cast<uint32_t>(v), 4); }
  void U64(uint64_t v) { Put(v, 8); }
  void Put(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Bytes(std::span<const uint8_t> s) { b.insert(b.end(), s.begin(), s.end()); }
};

// A bounded cursor: reading past the end marks it bad and gives zeros.
struct TIn {
  std::span<const uint8_t> d;
  size_t at = 0;
  bool bad = false;
  uint64_t Get(int n) {
    if (bad || d.size() - at < static_cast<size_t>(n)) {
      bad = true;
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint64_t{d[at + static_cast<size_t>(i)]} << (8 * i);
    at += static_cast<size_t>(n);
    return v;
  }
  uint32_t U8() { return static_cast<uint32_t>(Get(1)); }
  uint32_t U16() { return static_cast<uint32_t>(Get(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Get(4)); }
  int32_t I32() { return static_cast<int32_t>(static_cast<uint32_t>(Get(4))); }
  uint64_t U64() { return Get(8); }
  std::span<const uint8_t> Rest() { return bad ? std::span<const uint8_t>{} : d.subspan(at); }
};

TOut Header(int32_t kind, uint32_t session) {
  TOut o;
  o.I32(kind);
  o.U32(session);
  return o;
}

int64_t WallNow() { return FrameClock.Now; }

std::string Hex(uint64_t v) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// ---------------------------------------------------------------------------
// State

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
  std::vector<uint8_t> World;
  int32_t WorldTurn = 0;
  std::vector<bool> ChunkHeld;
  std::vector<int64_t> ChunkSent;
  std::map<int32_t, uint64_t> Reported;  // its hashes at report turns, until compared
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
  int64_t HelloStart = -1;  // Hellos are being sent since then; -1 none
  int64_t LastHello = 0;
  bool Loaded = false;      // the host's world is loaded: turns run
  bool EverLoaded = false;  // a world from the host was loaded once (the lone world is gone)
  std::map<int32_t, std::vector<TCommand>> Turns;
  int32_t Held = -1;
  std::deque<std::pair<uint32_t, TCommand>> Outbox;  // not yet taken by the host
  uint32_t NextSeq = 0;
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

void Console(const std::string& text) {
  if (SessionNet.Console) SessionNet.Console(text);
}
void Send(const std::string& address, const TOut& o) {
  if (SessionNet.Send) SessionNet.Send(address, o.b);
}

// A log entry that cannot stop a turn half-way: a failure loses the entry.
void Log(const std::string& line, int level) {
  try {
    WriteLog(line, level);
  } catch (const std::exception&) {
  }
}

void LogHash(int32_t turn, uint64_t hash) { Log("World hash at turn " + std::to_string(turn) + ": " + Hex(hash), 0); }

// ---------------------------------------------------------------------------
// Both sides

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

// Runs turn t with its commands; reports the hash at report turns.
uint64_t RunTurn(const std::vector<TCommand>& commands) {
  StepSharedWorld(commands);
  const int32_t t = S.NextTurn++;
  if (t % HashEvery != 0) return 0;
  const uint64_t h = WorldHash();
  LogHash(t, h);
  return h;
}

// ---------------------------------------------------------------------------
// Host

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
}

void StartHosting() {
  S.Id = static_cast<uint32_t>(SystemTicks() * 2654435761u) | 1u;
  S.NextTurn = 0;
  EnterSharedTime(WorldClock->Now);
  EnterSession(TSessionRole::Host);
  for (int32_t t = 0; t < CommandDelay; ++t) S.Host.Turns[t];
  Console("Hosting a shared game: every player's commands run here turn by turn");
}

void HostHello(TIn& in, const std::string& sender) {
  const uint32_t version = in.U32();
  TDigest digest{};
  for (uint8_t& b : digest) b = static_cast<uint8_t>(in.U8());
  if (in.bad) return;
  const int32_t team = SessionNet.ClientTeam ? SessionNet.ClientTeam(sender) : 0;
  if (team <= 0) return;  // joins first with the basic join request
  const uint32_t reason = version != SessionVersion ? 2 : digest != DefinitionsDigest() ? 1 : 0;
  if (reason) {
    TOut o = Header(SessionRefuse, 0);
    o.U32(reason);
    Send(sender, o);
    return;
  }
  if (S.Role == TSessionRole::Member) return;  // a member hosts nobody
  if (S.Role == TSessionRole::Alone) StartHosting();
  TMember* m = MemberAt(sender);
  if (!m) {
    S.Host.Members.push_back(TMember{});
    m = &S.Host.Members.back();
    m->Address = sender;
    m->Player = team;
  } else if (m->Joined) {
    return;  // a late duplicate
  }
  if (m->World.empty()) {
    SendWorldTo(*m);
    Console("Player #" + std::to_string(team - 1) + " joins the shared game: sending the world (" +
            std::to_string(Units.size()) + " units, " + std::to_string(m->World.size()) + " bytes)");
  }
  m->LastHeard = WallNow();
}

void HostAck(TIn& in, TMember& m) {
  const int32_t held = in.I32(), ran = in.I32(), worldTurn = in.I32();
  const uint32_t chunks = in.U16(), bitmapBytes = in.U16();
  if (in.bad) return;
  if (!m.Joined && worldTurn == m.WorldTurn && chunks == m.ChunkHeld.size() && bitmapBytes == (chunks + 7) / 8) {
    const std::span<const uint8_t> bitmap = in.Rest();
    if (bitmap.size() >= bitmapBytes)
      for (uint32_t i = 0; i < chunks; ++i)
        if (bitmap[i / 8] & (1u << (i % 8))) m.ChunkHeld[i] = true;
  }
  // A member that has loaded the world it was sent says so with no chunks
  // left to report and the turn before it held and run.
  if (!m.Joined && worldTurn == m.WorldTurn && chunks == 0 && held >= m.WorldTurn - 1 && ran >= m.WorldTurn - 1) {
    m.Joined = true;
    m.World.clear();
    Console("Player #" + std::to_string(m.Player - 1) + " joined the shared game at turn " +
            std::to_string(m.WorldTurn));
  }
  if (m.Joined) {
    m.Held = std::max(m.Held, held);
    m.Ran = std::max(m.Ran, ran);
  }
}

void HostCommands(TIn& in, TMember& m) {
  const uint32_t first = in.U32();
  const uint32_t count = in.U8();
  in.Get(3);
  if (in.bad) return;
  std::span<const uint8_t> rest = in.Rest();
  for (uint32_t k = 0; k < count; ++k) {
    const auto cmd = DecodeCommand(rest);
    if (!cmd) return;
    rest = rest.subspan(cmd->second);
    if (first + k != m.CommandsIn) continue;  // had it, or a gap: it comes again
    TCommand c = cmd->first;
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
    const std::string line = "The game has diverged at turn " + std::to_string(turn) + " (Player #" +
                             std::to_string(m.Player - 1) + "): sending the world again";
    Console(line);
    Log(line, 0);
    for (const TMember& other : S.Host.Members) {
      TOut o = Header(SessionDiverged, S.Id);
      o.I32(turn);
      o.I32(m.Player);
      Send(other.Address, o);
    }
    SendWorldTo(m);
    m.Reported.clear();
    return;
  }
}

void HostHash(TIn& in, TMember& m) {
  const int32_t turn = in.I32();
  const uint64_t hash = in.U64();
  if (in.bad || !m.Joined || m.Reported.size() >= MaxHashes) return;
  m.Reported[turn] = hash;
  CompareHashes(m);
}

// Closes the turn CommandDelay ahead with the pending commands that fit.
void CloseTurn() {
  std::vector<TCommand>& turn = S.Host.Turns[S.NextTurn + CommandDelay];
  size_t bytes = 0;
  while (!S.Host.Pending.empty() && turn.size() < 255) {
    const size_t size = EncodeCommand(S.Host.Pending.front()).size() + 1;
    if (bytes + size > TurnBytesLimit) break;
    bytes += size;
    turn.push_back(std::move(S.Host.Pending.front()));
    S.Host.Pending.pop_front();
  }
}

// The joined member furthest behind, if it is more than MaxLead behind.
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
      if (!S.Host.WaitingShown) Console("Waiting for Player #" + std::to_string(slow->Player - 1) + "...");
      S.Host.WaitingShown = true;
      S.StepDebt = 0;
      return;
    }
    S.Waiting = false;
    S.Host.WaitingShown = false;
    CloseTurn();
    const int32_t t = S.NextTurn;
    const uint64_t h = RunTurn(S.Host.Turns[t]);
    if (t % HashEvery == 0) {
      S.Host.Hashes[t] = h;
      while (S.Host.Hashes.size() > MaxHashes) S.Host.Hashes.erase(S.Host.Hashes.begin());
      for (TMember& m : S.Host.Members)
        if (m.Joined) CompareHashes(m);
    }
    S.StepDebt -= StepMs;
  }
}

void HostSendTurns(TMember& m) {
  TOut o = Header(SessionTurns, S.Id);
  o.U32(m.CommandsIn);
  const int32_t first = m.Held + 1;
  o.I32(first);
  const size_t countAt = o.b.size();
  o.U16(0);
  o.U16(0);
  uint32_t count = 0;
  for (auto it = S.Host.Turns.lower_bound(first); it != S.Host.Turns.end() && it->first == first + int32_t(count);
       ++it) {
    TOut turn;
    turn.U8(static_cast<uint32_t>(it->second.size()));
    for (const TCommand& c : it->second) turn.Bytes(EncodeCommand(c));
    if (o.b.size() + turn.b.size() > MaxSessionDatagram) break;
    o.Bytes(turn.b);
    ++count;
  }
  o.b[countAt] = static_cast<uint8_t>(count);
  o.b[countAt + 1] = static_cast<uint8_t>(count >> 8);
  Send(m.Address, o);
}

void HostSendChunks(TMember& m) {
  const int64_t now = WallNow();
  size_t sent = 0;
  for (size_t i = 0; i < m.ChunkHeld.size() && sent < ChunksPerSend; ++i) {
    if (m.ChunkHeld[i] || now - m.ChunkSent[i] < ChunkResend) continue;
    TOut o = Header(SessionChunk, S.Id);
    o.I32(m.WorldTurn);
    o.U32(static_cast<uint32_t>(m.World.size()));
    o.U16(static_cast<uint32_t>(i));
    o.U16(static_cast<uint32_t>(m.ChunkHeld.size()));
    const size_t from = i * ChunkBytes, n = std::min(ChunkBytes, m.World.size() - from);
    o.Bytes(std::span(m.World).subspan(from, n));
    Send(m.Address, o);
    m.ChunkSent[i] = now;
    ++sent;
  }
}

void HostFrame() {
  const int64_t now = WallNow();
  for (size_t i = 0; i < S.Host.Members.size();) {
    TMember& m = S.Host.Members[i];
    if (now - m.LastHeard > SilenceLimit) {
      Console("Player #" + std::to_string(m.Player - 1) + " is silent: dropped from the shared game");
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
  // Turns every member holds (and no joining member needs) are dropped.
  int32_t keep = S.NextTurn;
  for (const TMember& m : S.Host.Members) keep = std::min(keep, m.Joined ? m.Held + 1 : m.WorldTurn);
  S.Host.Turns.erase(S.Host.Turns.begin(), S.Host.Turns.lower_bound(keep));
}

// ---------------------------------------------------------------------------
// Member

void MemberSendAck() {
  TMemberSide& ms = S.Member;
  TOut o = Header(SessionAck, S.Id);
  o.I32(ms.Held);
  o.I32(S.NextTurn - 1);
  o.I32(ms.WorldTurn);
  const size_t chunks = ms.Loaded ? 0 : ms.Chunks.size();
  o.U16(static_cast<uint32_t>(chunks));
  o.U16(static_cast<uint32_t>((chunks + 7) / 8));
  std::vector<uint8_t> bitmap((chunks + 7) / 8, 0);
  for (size_t i = 0; i < chunks; ++i)
    if (!ms.Chunks[i].empty()) bitmap[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
  o.Bytes(bitmap);
  Send(ms.Host, o);
}

void MemberSendCommands() {
  TMemberSide& ms = S.Member;
  if (ms.Outbox.empty()) return;
  TOut o = Header(SessionCommands, S.Id);
  o.U32(ms.Outbox.front().first);
  const size_t countAt = o.b.size();
  o.U8(0);
  o.Put(0, 3);
  uint32_t count = 0;
  for (const auto& [seq, cmd] : ms.Outbox) {
    const std::vector<uint8_t> bytes = EncodeCommand(cmd);
    if (o.b.size() + bytes.size() > MaxSessionDatagram || count == 255) break;
    o.Bytes(bytes);
    ++count;
  }
  o.b[countAt] = static_cast<uint8_t>(count);
  Send(ms.Host, o);
}

void MemberChunk(TIn& in) {
  TMemberSide& ms = S.Member;
  const int32_t turn = in.I32();
  const uint32_t size = in.U32(), index = in.U16(), count = in.U16();
  const std::span<const uint8_t> bytes = in.Rest();
  const size_t expected = (size_t{size} + ChunkBytes - 1) / ChunkBytes;
  if (in.bad || count == 0 || count != expected || index >= count) return;
  const size_t want = index + 1 == count ? size - size_t{index} * ChunkBytes : ChunkBytes;
  if (bytes.size() != want) return;
  if (turn != ms.WorldTurn || ms.Chunks.size() != count) {
    if (ms.Loaded && turn < S.NextTurn) return;  // an old world, already loaded
    ms.WorldTurn = turn;
    ms.WorldSize = size;
    ms.Chunks.assign(count, {});
    ms.ChunksHeld = 0;
    ms.Loaded = false;
  }
  if (!ms.Chunks[index].empty()) return;
  ms.Chunks[index].assign(bytes.begin(), bytes.end());
  if (++ms.ChunksHeld < count) return;
  std::vector<uint8_t> world;
  world.reserve(size);
  for (const auto& c : ms.Chunks) world.insert(world.end(), c.begin(), c.end());
  int64_t now = 0;
  const std::string why = LoadWorld(world, DefinitionsDigest(), now);
  if (!why.empty()) {
    Console("The host's world could not be read (" + why + "): asking again");
    ms.Chunks.assign(count, {});
    ms.ChunksHeld = 0;
    return;
  }
  const bool again = ms.EverLoaded;
  EnterSharedTime(now);
  S.NextTurn = turn;
  S.StepDebt = 0;
  ms.Loaded = true;
  ms.EverLoaded = true;
  ms.Held = std::max(ms.Held, turn - 1);
  ms.Turns.erase(ms.Turns.begin(), ms.Turns.lower_bound(turn));
  while (ms.Turns.count(ms.Held + 1)) ++ms.Held;
  Console(std::string(again ? "The host's world replaces this copy's again" : "Joined the shared game") + " at turn " +
          std::to_string(turn) + ": " + std::to_string(Units.size()) + " units");
  MemberSendAck();
}

void MemberTurns(TIn& in) {
  TMemberSide& ms = S.Member;
  const uint32_t taken = in.U32();
  const int32_t first = in.I32();
  const uint32_t count = in.U16();
  in.U16();
  if (in.bad) return;
  while (!ms.Outbox.empty() && ms.Outbox.front().first < taken) ms.Outbox.pop_front();
  std::span<const uint8_t> rest = in.Rest();
  for (uint32_t k = 0; k < count; ++k) {
    if (rest.empty()) return;
    const uint32_t n = rest[0];
    rest = rest.subspan(1);
    std::vector<TCommand> cmds;
    for (uint32_t c = 0; c < n; ++c) {
      const auto cmd = DecodeCommand(rest);
      if (!cmd) return;  // malformed: the rest of the datagram is not trusted
      cmds.push_back(cmd->first);
      rest = rest.subspan(cmd->second);
    }
    const int32_t turn = first + static_cast<int32_t>(k);
    if (turn > ms.Held && !ms.Turns.count(turn)) ms.Turns.emplace(turn, std::move(cmds));
  }
  while (ms.Turns.count(ms.Held + 1)) ++ms.Held;
}

void MemberSteps(int due) {
  TMemberSide& ms = S.Member;
  if (!ms.Loaded) return;
  // Hold back to the pace of the host; run more when far behind.
  const int32_t available = ms.Held - S.NextTurn + 1;
  int steps = std::min(due, available);
  if (available > 2 * CommandDelay) steps = std::min(available - CommandDelay, MaxStepsPerFrame);
  S.Waiting = available <= 0 && due > 0;
  const bool catchingUp = steps > due;
  for (int i = 0; i < steps; ++i) {
    const auto it = ms.Turns.find(S.NextTurn);
    const int32_t t = S.NextTurn;
    const uint64_t h = RunTurn(it->second);
    ms.Turns.erase(it);
    S.StepDebt -= StepMs;
    if (t % HashEvery == 0) {
      TOut o = Header(SessionHash, S.Id);
      o.I32(t);
      o.U64(h);
      Send(ms.Host, o);
    }
  }
  if (S.Waiting) S.StepDebt = std::min<int64_t>(S.StepDebt, 2 * CommandDelay * StepMs);
  if (catchingUp) S.StepDebt = std::max<int64_t>(S.StepDebt, 0);
}

void MemberFrame() {
  TMemberSide& ms = S.Member;
  const int64_t now = WallNow();
  if (ms.HelloStart >= 0 && ms.Held < 0 && ms.Chunks.empty()) {
    if (now - ms.HelloStart > HelloLimit) {
      BackToAlone(
          "The host speaks only the basic protocol: chat and unit creation reach it, the battle stays on each screen");
      return;
    }
    if (now - ms.LastHello >= HelloInterval) {
      TOut o = Header(SessionHello, 0);
      o.U32(SessionVersion);
      for (uint8_t b : DefinitionsDigest()) o.U8(b);
      Send(ms.Host, o);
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
    S.Member.Outbox.emplace_back(S.Member.NextSeq++, std::move(c));
    MemberSendCommands();
  } else {
    ApplyCommand(cmd, false);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The game's side

TSessionRole SessionRole() { return S.Role; }
bool InSharedGame() { return S.Role == TSessionRole::Host || (S.Role == TSessionRole::Member && S.Member.EverLoaded); }
int32_t SessionTurn() { return S.NextTurn; }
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
    if (S.Role == TSessionRole::Member) MemberFrame();
  }
}

void HandleSessionDatagram(std::span<const uint8_t> d, const std::string& sender) {
  TIn in{d};
  const int32_t kind = in.I32();
  const uint32_t session = in.U32();
  if (in.bad) return;
  if (kind == SessionHello) {
    HostHello(in, sender);
    return;
  }
  if (S.Role == TSessionRole::Host) {
    TMember* m = MemberAt(sender);
    if (!m || session != S.Id) return;
    m->LastHeard = WallNow();
    if (kind == SessionAck)
      HostAck(in, *m);
    else if (kind == SessionCommands && m->Joined)
      HostCommands(in, *m);
    else if (kind == SessionHash)
      HostHash(in, *m);
    return;
  }
  if (S.Role != TSessionRole::Member || sender != S.Member.Host) return;
  TMemberSide& ms = S.Member;
  if (kind == SessionRefuse) {
    const uint32_t reason = in.U32();
    BackToAlone(reason == 1 ? "The host's unit and ability definitions differ from this copy's: chat and unit "
                              "creation reach it, the battle stays on each screen"
                            : "The host speaks another version of the shared game: not joining its world");
    return;
  }
  // The first chunk names the session; after that, only its datagrams count.
  if (kind == SessionChunk && (S.Id == 0 || session != S.Id) && (ms.Held < 0 || !ms.Loaded)) S.Id = session;
  if (session != S.Id) return;
  ms.LastHeard = WallNow();
  ms.HelloStart = -1;
  switch (kind) {
    case SessionChunk: MemberChunk(in); break;
    case SessionTurns:
      if (ms.Loaded) MemberTurns(in);
      break;
    case SessionDiverged: {
      const int32_t turn = in.I32(), player = in.I32();
      if (!in.bad)
        Console("The game has diverged at turn " + std::to_string(turn) + " (Player #" + std::to_string(player - 1) +
                "): the host sends its world again");
      break;
    }
    case SessionEnd: BackToAlone("The host has left: this copy is its own host again, with its world"); break;
    default: break;
  }
}

void SessionJoinedServer() {
  if (S.Role == TSessionRole::Host) {
    for (const TMember& m : S.Host.Members) Send(m.Address, Header(SessionEnd, S.Id));
    BackToAlone("");
  }
  if (S.Role == TSessionRole::Member) BackToAlone("");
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
  Console("Player #" + std::to_string(it->Player - 1) + " left the shared game");
  members.erase(it);
}

bool IsSessionMember(const std::string& address) { return S.Role == TSessionRole::Host && MemberAt(address); }

void LeaveSession() {
  if (S.Role == TSessionRole::Host)
    for (const TMember& m : S.Host.Members) Send(m.Address, Header(SessionEnd, S.Id));
  BackToAlone("");
}

void ResetSession() { BackToAlone(""); }

void HostCommand(const TCommand& cmd) {
  if (S.Role == TSessionRole::Host) S.Host.Pending.push_back(cmd);
}
