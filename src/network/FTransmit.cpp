// Network layer: the socket, the client table and the protocol over them.
// Message protocol: wire format, send operations, receiving and handlers.
//
// Wire format. No header, length, sequence number or checksum; integers are
// signed 32-bit little-endian; a text field ("str") is 256 bytes: byte 0 the
// length n (0..255), bytes 1..n the characters, zeros to the end.
//
// zabu, nine kinds:
//   kind name                 size  layout (byte offsets)
//    1   ChatRelay            264   0 kind | 4 client number | 8 str text
//    2   DamageRelay           12   0 kind | 4 unit Id | 8 amount
//    3   JoinRequest          264   0 kind | 4 str own address | 260 race
//    4   ChatRequest          264   0 kind | 4 client number | 8 str text
//    5   LeaveRequest         260   0 kind | 4 str own address
//    6   CreateUnitRequest     20   0 kind | 4 x | 8 y | 12 unit type | 16 owner
//    7   CreateUnitRelay       20   as kind 6
//    8   ClientNumberNotice     8   0 kind | 4 slot
//    9   DamageRequest         12   as kind 2
//
// zabu-lite, four kinds (not compatible with zabu):
//    1   text to show         260   0 kind | 4 str text
//    2   damage                12   0 kind | 4 unit Id | 8 amount
//    3   join                 268   0 kind | 4 str own address | 260 team | 264 race
//    4   text to relay        260   0 kind | 4 str text
//
// Any other kind code is received and ignored. A datagram shorter than its
// kind's layout is dropped; bytes past the layout are ignored.
#include "network/FTransmit.h"

#include <arpa/inet.h>  // Required for: htonl(), INADDR_LOOPBACK
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>

#include "base/FFPS.h"
#include "base/FLogs.h"
#include "base/FUtils.h"
#include "network/FLockstep.h"
#include "network/FNetSecurity.h"
#include "network/FNetWorld.h"
#include "network/FNetwork.h"
#include "network/FServer.h"
#include "world/FCommands.h"

int32_t ClientNumber = 0;
std::string ServerAddress = "127.0.0.1";
std::string OwnAddress = "127.0.0.1";

namespace {
void ResetAddresses() { ServerAddress = OwnAddress = "127.0.0.1"; }

// A join request waiting for its client number: where it went and when
// (FrameClock.Now). Nothing in the protocol answers a join that is lost, so
// the player is told once what to check.
struct TJoinWait {
  std::string Server;
  int64_t Since = 0;
};
std::optional<TJoinWait> JoinWait;

void CheckJoinAnswer() {
  if (!JoinWait || FrameClock.Now - JoinWait->Since < JoinAnswerTimeout) return;
  const std::string server = JoinWait->Server;
  JoinWait.reset();
  NetWorld.ConsoleLine("No answer from " + server +
                       " after 5 s: check the address, that the game runs there, and that UDP port 240 reaches it");
}
}  // namespace

const TClientTableProtocol ClientTableProtocol{
    .ResetAddresses = ResetAddresses,
    .SendClientNumber = SendClientNumber,
};

namespace {
int32_t TeamAt(const std::string& address) {
  for (const TClient& c : ClientTab.clients)
    if (c.time != 0 && c.IP == address) return c.team;
  return 0;
}
}  // namespace

const TSessionNet GameSessionNet{
    .Send = [](const std::string& address,
               std::span<const uint8_t> bytes) { NetworkSendQuiet(address, bytes.data(), bytes.size()); },
    .Console = [](const std::string& text) { NetWorld.ConsoleLine(text); },
    .ServerAddress = [] { return ServerAddress; },
    .ClientTeam = TeamAt,
    .FreeClient = RemoveClient,
};
TSessionNet SessionNet = GameSessionNet;

namespace {

// Field offsets and record sizes.
constexpr std::size_t KindSize = 4, IntSize = 4;
constexpr std::size_t ChatTextOffset = LiteBuild ? 4 : 8;
constexpr std::size_t ChatSize = ChatTextOffset + ShortStringSize;
constexpr std::size_t DamageSize = KindSize + 2 * IntSize;
constexpr std::size_t JoinAddressOffset = 4;
constexpr std::size_t JoinSize = KindSize + ShortStringSize + (LiteBuild ? 2 : 1) * IntSize;
constexpr std::size_t LeaveSize = KindSize + ShortStringSize;
constexpr std::size_t CreateUnitSize = KindSize + 4 * IntSize;
constexpr std::size_t ClientNumberSize = KindSize + IntSize;
static_assert(ChatSize == (LiteBuild ? 260 : 264));
static_assert(DamageSize == 12);
static_assert(JoinSize == (LiteBuild ? 268 : 264));
static_assert(LeaveSize == 260);
static_assert(CreateUnitSize == 20);
static_assert(ClientNumberSize == 8);

void PutShortString(TDatagram& d, std::size_t offset, const std::string& text) {
  const std::size_t n = std::min(text.size(), MaxShortStringLength);
  d[offset] = static_cast<uint8_t>(n);
  std::copy_n(text.begin(), n, d.begin() + static_cast<std::ptrdiff_t>(offset + 1));
}

TDatagram NewDatagram(int32_t kind, std::size_t size) {
  TDatagram d(size, 0);
  WriteI32LE(d, 0, kind);
  return d;
}

void SendDatagram(const std::string& address, const TDatagram& d) { NetworkSendTo(address, d.data(), d.size()); }

void RelayToClients(const TDatagram& d) {
  ForEachClient([&](const std::string& address) { SendDatagram(address, d); });
}

// Unit creation and damage as the shared game's commands.
TCommand CreateUnitCommand(int32_t x, int32_t y, int32_t unitType, int32_t owner) {
  TCommand c;
  c.Kind = TCommandKind::CreateUnit;
  c.X = x;
  c.Y = y;
  c.Value = unitType;
  c.Owner = owner;
  return c;
}
TCommand DamageCommand(int32_t unitId, int32_t amount) {
  TCommand c;
  c.Kind = TCommandKind::Damage;
  c.Units = {unitId};
  c.Value = amount;
  return c;
}

// A host of a shared game relays unit creation and damage to the clients
// outside it only (itself included in the game): the game gets them as a
// command in its turns, given by the player of the requesting client, and
// they pass the same checks as that player's own commands.
void RelayWorldChange(const TDatagram& d, TCommand cmd, int32_t player) {
  if (SessionRole() != TSessionRole::Host) {
    RelayToClients(d);
    return;
  }
  ForEachClient([&](const std::string& address) {
    if (address != "127.0.0.1" && !IsSessionMember(address)) SendDatagram(address, d);
  });
  cmd.Player = player;
  HostCommand(cmd);
}

// The player of the client at the sender's address (its team), 0 for none.
int32_t PlayerOf(uint32_t sender) { return TeamAt(AddressText(sender)); }

// A member of a shared game changes its world through the turns only.
bool WorldFromTurns() { return SessionRole() == TSessionRole::Member && InSharedGame(); }

// The address a join or leave request carries, as an IPv4 address.
bool CarriedAddress(std::span<const uint8_t> d, uint32_t& address) {
  return d.size() >= JoinAddressOffset + ShortStringSize &&
         ParseAddress(ReadShortString(d, JoinAddressOffset), address);
}

void HandleKind(int32_t kind, std::span<const uint8_t> d, uint32_t sender) {
  if constexpr (LiteBuild) {
    switch (kind) {
      case ChatRelay:
        if (auto m = DecodeChat(d)) NetWorld.ConsoleLine(m->Text);
        break;
      case DamageRelay:
        if (auto m = DecodeDamage(d); m && NetWorld.DamageUnit(m->UnitId, m->Amount))
          NetWorld.ConsoleLine("Unit " + std::to_string(m->UnitId) + " has lost " + std::to_string(m->Amount) + " HP");
        break;
      case JoinRequest:
        if (auto m = DecodeJoin(d)) AddClient(m->Address, m->Race, false, false, m->Team);
        break;
      case ChatRequest:
        if (auto m = DecodeChat(d)) RelayToClients(EncodeChat(ChatRelay, *m));
        break;
      default: break;
    }
    return;
  }
  switch (kind) {
    case ChatRelay:
      if (auto m = DecodeChat(d))
        NetWorld.ConsoleLine("Player #" + std::to_string(m->ClientNumber) + " says : " + m->Text);
      break;
    case DamageRelay:
      if (WorldFromTurns()) break;
      if (auto m = DecodeDamage(d); m && NetWorld.DamageUnit(m->UnitId, m->Amount))
        NetWorld.ConsoleLine("Unit " + std::to_string(m->UnitId) + " has lost " + std::to_string(m->Amount) + " HP");
      break;
    case JoinRequest:
      if (auto m = DecodeJoin(d)) AddClient(m->Address, m->Race, false, false);
      break;
    case ChatRequest:
      if (auto m = DecodeChat(d)) RelayChat(m->ClientNumber, m->Text);
      break;
    case LeaveRequest:
      if (auto m = DecodeLeave(d)) {
        RemoveClient(m->Address);
        SessionClientLeft(m->Address);
      }
      break;
    case CreateUnitRequest:
      if (auto m = DecodeCreateUnit(d))
        RelayWorldChange(EncodeCreateUnit(CreateUnitRelay, *m), CreateUnitCommand(m->X, m->Y, m->UnitType, m->Owner),
                         PlayerOf(sender));
      break;
    case CreateUnitRelay:
      // An unknown type or a footprint off the map is ignored: a peer must not
      // be able to raise errors in every copy.
      if (WorldFromTurns()) break;
      if (auto m = DecodeCreateUnit(d); m && NetWorld.CanCreateUnit(m->X, m->Y, m->UnitType))
        NetWorld.CreateUnit(m->X, m->Y, m->UnitType, m->Owner);
      break;
    case ClientNumberNotice:
      // A slot whose player number would overflow is ignored whole.
      if (auto m = DecodeClientNumber(d); m && m->Slot != INT32_MAX) {
        ClientNumber = m->Slot;
        NetWorld.SetPlayerId(m->Slot + 1);
        JoinWait.reset();
        // From another copy: offer to share its world (a copy that speaks the
        // nine kinds only never answers, and the game goes on as before).
        if (ServerAddress != "127.0.0.1") SessionJoinedServer();
      }
      break;
    case DamageRequest:
      if (auto m = DecodeDamage(d))
        RelayWorldChange(EncodeDamage(DamageRelay, *m), DamageCommand(m->UnitId, m->Amount), PlayerOf(sender));
      break;
    default: break;
  }
}

// Only 1024 bytes are ever taken; the buffer is larger, as the endpoint's callers expect.
std::array<uint8_t, 51200> ReceiveBuffer;

// The sources this copy hears from, and which are muted.
TFloodGuard FloodGuard;

}  // namespace

std::size_t MessageSize(int32_t kind) {
  switch (kind) {
    case ChatRelay:
    case ChatRequest: return ChatSize;
    case DamageRelay: return DamageSize;
    case JoinRequest: return JoinSize;
    default: break;
  }
  if constexpr (LiteBuild) return 0;
  switch (kind) {
    case DamageRequest: return DamageSize;
    case LeaveRequest: return LeaveSize;
    case CreateUnitRequest:
    case CreateUnitRelay: return CreateUnitSize;
    case ClientNumberNotice: return ClientNumberSize;
    default: return 0;
  }
}

std::string ReadShortString(std::span<const uint8_t> d, std::size_t offset) {
  if (offset >= d.size()) return {};
  const std::size_t available = d.size() - offset - 1;
  const std::size_t n = std::min<std::size_t>(d[offset], available);
  return std::string(reinterpret_cast<const char*>(d.data() + offset + 1), n);
}

std::optional<int32_t> DatagramKind(std::span<const uint8_t> d) {
  if (d.size() < KindSize) return std::nullopt;
  return ReadI32LE(d, 0);
}

TDatagram EncodeChat(int32_t kind, const TChatMessage& m) {
  TDatagram d = NewDatagram(kind, ChatSize);
  if constexpr (!LiteBuild) WriteI32LE(d, 4, m.ClientNumber);
  PutShortString(d, ChatTextOffset, m.Text);
  return d;
}

TDatagram EncodeDamage(int32_t kind, const TDamageMessage& m) {
  TDatagram d = NewDatagram(kind, DamageSize);
  WriteI32LE(d, 4, m.UnitId);
  WriteI32LE(d, 8, m.Amount);
  return d;
}

TDatagram EncodeJoin(const TJoinMessage& m) {
  TDatagram d = NewDatagram(JoinRequest, JoinSize);
  PutShortString(d, JoinAddressOffset, m.Address);
  if constexpr (LiteBuild) {
    WriteI32LE(d, 260, m.Team);
    WriteI32LE(d, 264, m.Race);
  } else {
    WriteI32LE(d, 260, m.Race);
  }
  return d;
}

TDatagram EncodeLeave(const TLeaveMessage& m) {
  TDatagram d = NewDatagram(LeaveRequest, LeaveSize);
  PutShortString(d, 4, m.Address);
  return d;
}

TDatagram EncodeCreateUnit(int32_t kind, const TCreateUnitMessage& m) {
  TDatagram d = NewDatagram(kind, CreateUnitSize);
  WriteI32LE(d, 4, m.X);
  WriteI32LE(d, 8, m.Y);
  WriteI32LE(d, 12, m.UnitType);
  WriteI32LE(d, 16, m.Owner);
  return d;
}

TDatagram EncodeClientNumber(const TClientNumberMessage& m) {
  TDatagram d = NewDatagram(ClientNumberNotice, ClientNumberSize);
  WriteI32LE(d, 4, m.Slot);
  return d;
}

std::optional<TChatMessage> DecodeChat(std::span<const uint8_t> d) {
  if (d.size() < ChatSize) return std::nullopt;
  TChatMessage m;
  if constexpr (!LiteBuild) m.ClientNumber = ReadI32LE(d, 4);
  m.Text = ReadShortString(d.first(ChatSize), ChatTextOffset);
  return m;
}

std::optional<TDamageMessage> DecodeDamage(std::span<const uint8_t> d) {
  if (d.size() < DamageSize) return std::nullopt;
  return TDamageMessage{ReadI32LE(d, 4), ReadI32LE(d, 8)};
}

std::optional<TJoinMessage> DecodeJoin(std::span<const uint8_t> d) {
  if (d.size() < JoinSize) return std::nullopt;
  TJoinMessage m;
  m.Address = ReadShortString(d.first(JoinSize), JoinAddressOffset);
  if constexpr (LiteBuild) {
    m.Team = ReadI32LE(d, 260);
    m.Race = ReadI32LE(d, 264);
  } else {
    m.Race = ReadI32LE(d, 260);
  }
  return m;
}

std::optional<TLeaveMessage> DecodeLeave(std::span<const uint8_t> d) {
  if (d.size() < LeaveSize) return std::nullopt;
  return TLeaveMessage{ReadShortString(d.first(LeaveSize), 4)};
}

std::optional<TCreateUnitMessage> DecodeCreateUnit(std::span<const uint8_t> d) {
  if (d.size() < CreateUnitSize) return std::nullopt;
  return TCreateUnitMessage{ReadI32LE(d, 4), ReadI32LE(d, 8), ReadI32LE(d, 12), ReadI32LE(d, 16)};
}

std::optional<TClientNumberMessage> DecodeClientNumber(std::span<const uint8_t> d) {
  if (d.size() < ClientNumberSize) return std::nullopt;
  return TClientNumberMessage{ReadI32LE(d, 4)};
}

void SendChatRequest(const std::string& text, int32_t clientNumber) {
  SendDatagram(ServerAddress, EncodeChat(ChatRequest, {clientNumber, text}));
}

void SendJoinRequest(const std::string& serverAddress, const std::string& ownAddress) {
  const TClient& own = ClientTab.clients[0];
  // zabu-lite's join is never answered: nothing to wait for.
  if constexpr (!LiteBuild) JoinWait = TJoinWait{serverAddress, FrameClock.Now};
  SendDatagram(serverAddress, EncodeJoin({ownAddress, own.team, OwnRace()}));
}

void SendLeaveRequest(const std::string& serverAddress, const std::string& ownAddress) {
  SendDatagram(serverAddress, EncodeLeave({ownAddress}));
}

void SendCreateUnitRequest(int32_t x, int32_t y, int32_t unitType, int32_t owner) {
  if (InSharedGame()) {
    SubmitCommand(CreateUnitCommand(x, y, unitType, owner));
    return;
  }
  SendDatagram(ServerAddress, EncodeCreateUnit(CreateUnitRequest, {x, y, unitType, owner}));
}

void SendDamageRequest(int32_t unitId, int32_t amount) {
  if (InSharedGame()) {
    SubmitCommand(DamageCommand(unitId, amount));
    return;
  }
  if constexpr (LiteBuild)
    SendDatagram("127.0.0.1", EncodeDamage(DamageRelay, {unitId, amount}));
  else
    SendDatagram(ServerAddress, EncodeDamage(DamageRequest, {unitId, amount}));
}

void SendClientNumber(const std::string& address, int32_t slot) { SendDatagram(address, EncodeClientNumber({slot})); }

void RelayChat(int32_t clientNumber, const std::string& text) {
  RelayToClients(EncodeChat(ChatRelay, {clientNumber, text}));
}

// Given by this copy's own player (the relays a request of another copy
// causes go through its player: HandleKind).
void RelayDamage(int32_t unitId, int32_t amount) {
  RelayWorldChange(EncodeDamage(DamageRelay, {unitId, amount}), DamageCommand(unitId, amount), ClientNumber + 1);
}

void RelayCreateUnit(int32_t x, int32_t y, int32_t unitType, int32_t owner) {
  RelayWorldChange(EncodeCreateUnit(CreateUnitRelay, {x, y, unitType, owner}), CreateUnitCommand(x, y, unitType, owner),
                   ClientNumber + 1);
}

bool AcceptDatagram(std::span<const uint8_t> d, uint32_t sender) {
  const auto kind = DatagramKind(d);
  if (!kind || MessageSize(*kind) == 0) return false;
  uint32_t expected = 0;
  switch (*kind) {
    case ChatRelay:
    case CreateUnitRelay:
    case ClientNumberNotice: return ParseAddress(ServerAddress, expected) && sender == expected;
    case DamageRelay:
      // zabu-lite has no damage relay: its kind 2 comes from anyone in the table.
      if constexpr (LiteBuild) return IsClientAddress(sender);
      return ParseAddress(ServerAddress, expected) && sender == expected;
    case JoinRequest:
    case LeaveRequest: return CarriedAddress(d, expected) && sender == expected;
    case ChatRequest:
    case CreateUnitRequest:
    case DamageRequest: return IsClientAddress(sender);
    default: return false;
  }
}

bool HandleDatagram(std::span<const uint8_t> d, uint32_t sender) {
  if (!AcceptDatagram(d, sender)) return false;
  const int32_t kind = *DatagramKind(d);
  try {
    HandleKind(kind, d, sender);
  } catch (const std::exception& e) {
    try {
      ReportError("Datagram of kind " + std::to_string(kind) + " from " + AddressText(sender) +
                  " dropped: " + e.what());
    } catch (...) {
    }
  } catch (...) {
  }
  return true;
}

namespace {
// A flood is muted once and said in the log once (a console line per mute
// would hand the flood the console).
void LogMuted(uint32_t source) {
  try {
    WriteLog("Muted " + AddressText(source) + " for " + std::to_string(MuteMs / 1000) + " s: more than " +
                 std::to_string(static_cast<int>(FloodRate)) + " datagrams a second",
             0);
  } catch (...) {
  }
}

bool FromLoopback(uint32_t sender) { return sender == htonl(INADDR_LOOPBACK); }
}  // namespace

int PollNetwork() {
  // Every waiting datagram is drained, within a time budget and a count, so
  // that junk never holds a valid datagram back: what is malformed, refused,
  // muted or too long is dropped at once; the shared game's kinds are all
  // handled; of the nine kinds one is handled a pass, as the basic protocol
  // works them off, and the poll ends there.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  CheckJoinAnswer();
  int result = -1;
  for (int n = 0; n < PollMaxDatagrams; ++n) {
    if (n % 32 == 31 && Clock::now() - start > PollBudget) break;
    uint32_t sender = 0;
    const int32_t got = Network ? Network->Receive(ReceiveBuffer.data(), sender) : ReceiveNothing;
    if (got == ReceiveNothing) break;
    if (got == ReceiveTooLong) continue;
    // This copy's own loopback cannot be forged from outside; the session's
    // peers are checked by their MACs: neither is muted.
    const bool own = FromLoopback(sender);
    bool mutedNow = false;
    if (!own && !AdmitDatagram(FloodGuard, sender, FrameClock.Now, IsSessionPeer(sender), mutedNow)) {
      if (mutedNow) LogMuted(sender);
      continue;
    }
    const std::span<const uint8_t> d(ReceiveBuffer.data(), static_cast<std::size_t>(got));
    const auto kind = DatagramKind(d);
    if (!LiteBuild && kind && *kind >= FirstSessionKind && *kind <= LastSessionKind) {
      try {
        HandleSessionDatagram(d, AddressText(sender));
      } catch (...) {
        // a remote datagram never raises out of the poll
      }
      result = 1;
      continue;
    }
    if (!own && !AdmitBasicDatagram(FloodGuard, sender, FrameClock.Now)) continue;
    if (got == 0) {
      NetWorld.ConsoleLine("Received zero");
      if (result < 0) result = 0;
      continue;
    }
    result = 1;
    if (HandleDatagram(d, sender)) return 1;
  }
  return result;
}

const TFloodGuard& NetworkFloodGuard() { return FloodGuard; }

void StartNetwork() {
  Network = TNetwork::Create();
  CreateClientTable();
}

void StopNetwork() {
  if (!Network) return;
  Network->ShutdownSending();
  while (PollNetwork() != -1) NetWorld.ConsoleLine("Cleaning Socket...");
  Network->Close();
  Network.reset();
}

void ResetNetwork() {
  Network.reset();
  NetworkSocket = -1;
  ClientNumber = 0;
  ResetAddresses();
  ClientTab = TClientTab{};
  JoinWait.reset();
  FloodGuard = TFloodGuard{};
  ResetSession();
}
