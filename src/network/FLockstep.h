// Network layer: the socket, the client table and the protocol over them.
// Shared games: one world on every screen. Copies of this program that join
// one another share their world turn by turn: every world-changing command
// goes to the host (the server the copy joined), the host stamps it with the
// turn at which every copy carries it out, a short delay ahead, and relays
// every turn, possibly empty, to every member. A copy runs a turn only once
// it has it: it waits (drawing on) or catches up with several steps a frame.
// A newcomer receives the host's world first, in chunks, then the turns.
// Copies compare world hashes every few seconds; a copy that differs gets the
// host's world again. The nine kinds of the basic protocol stay as they are;
// a copy that speaks only those ignores these kinds and still chats and
// creates units with the host.
//
// Safety: nothing larger than a request goes to an address that has not
// proved it receives there. A Hello is answered by a Challenge carrying a
// cookie (or a Refuse), both smaller than it; only a Hello that echoes the
// cookie from the same address makes the host keep anything, and only then
// does the world go out: paced, a window of chunks at a time, within a
// budget and a deadline. The Hello and the Challenge also carry X25519
// public keys: host and member each derive the member's own key, and every
// later datagram between them carries an HMAC-SHA256 of its bytes under that
// key (cut to 8 bytes, at its end): a datagram whose MAC is wrong is dropped
// unread. A Refuse or a Challenge counts only when it echoes this copy's own
// Hello (the first 8 bytes of its public key).
//
// Wire (kinds 10 and up, little-endian, each datagram at most 1024 bytes so
// it passes the receive of every copy). Every datagram:
//   0: kind i32, 4: session u32 (chosen by the host; 0 in a Hello, Refuse or Challenge)
//   10 Hello     member -> host     8: version u32, 12: definitions digest (16),
//                                   28: member's public key (32), 60: cookie (8; zeros until challenged)   68 bytes
//   11 Refuse    host -> member     8: reason u32 (1 other definitions, 2 other version, 3 joined too often),
//                                   12: echo (8)                                                          20 bytes
//   19 Challenge host -> member     8: cookie (8), 16: echo (8), 24: host's public key (32)                56 bytes
// The rest carry the MAC (8) after the fields below:
//   12 Chunk     host -> member     8: world number u32, 12: world turn i32, 16: world size u32,
//                                   20: chunk index u16, 22: chunk count u16, 24: bytes (up to 960)
//   13 Turns     host -> member     8: commands received from the member u32,
//                                   12: first turn i32, 16: turn count u16, 18: 0 u16,
//                                   20: per turn: command count u8, the commands (world/FCommands.h)
//   14 Ack       member -> host     8: turns held, all up to this one i32, 12: last turn run i32,
//                                   16: world number being received or last loaded u32, 20: chunk count u16,
//                                   22: bitmap bytes u16, 24: bitmap of the chunks held
//   15 Commands  member -> host     8: sequence number of the first u32, 12: count u8, 13: 0 (3),
//                                   16: the commands
//   16 Hash      member -> host     8: turn i32, 12: world hash u64                                         28 bytes
//   17 Diverged  host -> members    8: turn i32, 12: player i32                                             24 bytes
//   18 End       host -> members    (the host has left)                                                     16 bytes
//   20 Dropped   host -> members    8: player i32, 12: reason u32 (TDropReason)                            24 bytes
// Delivery: turns are acknowledged by the highest turn up to which a member
// holds all (cumulative), commands by the count the host has taken in order,
// chunks by a bitmap; whatever is not acknowledged is sent again, and a copy
// ignores what it already has, so losses, duplicates and reordering are
// harmless. Hashes are sent once per report: the next report comes anyway.
// Every number is checked against what was sent: an ack of turns never sent,
// turns far ahead of the last one run, a world older than the one loaded are
// dropped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "network/FNetSecurity.h"
#include "world/FCommands.h"
#include "world/FWorldState.h"

enum TSessionKind : int32_t {
  SessionHello = 10,
  SessionRefuse = 11,
  SessionChunk = 12,
  SessionTurns = 13,
  SessionAck = 14,
  SessionCommands = 15,
  SessionHash = 16,
  SessionDiverged = 17,
  SessionEnd = 18,
  SessionChallenge = 19,
  SessionDropped = 20,
};
inline constexpr int32_t FirstSessionKind = SessionHello, LastSessionKind = SessionDropped;

inline constexpr uint32_t SessionVersion = 2;
inline constexpr size_t MaxSessionDatagram = 1024;
inline constexpr int32_t CommandDelay = 6;      // turns between a command's arrival at the host and its turn
inline constexpr int32_t HashEvery = 250;       // turns between world hash reports (4 s)
inline constexpr int64_t SilenceLimit = 10000;  // ms of silence after which a peer is given up
inline constexpr int32_t MaxLead = 62;          // turns the host runs ahead of its slowest member (1 s)

// The limits a host keeps its members to.
inline constexpr int64_t LagLimit = 2500;          // ms of the game held for one member (leaking 1/4 of real time)
inline constexpr double LagLeak = 0.25;            // the share of real time a member may hold the game for
inline constexpr int64_t LoadLimit = 30000;        // ms a member has to load a world it is sent
inline constexpr size_t ChunkWindow = 32;          // chunks sent and not yet acknowledged, at most
inline constexpr int64_t ResyncInterval = 10000;   // ms between two worlds sent to one member, at least
inline constexpr size_t WorldsPerMinute = 2;       // worlds sent to one member in a minute, at most
inline constexpr size_t DivergencesPerMinute = 3;  // a member that diverges more often is dropped
inline constexpr size_t MaxMembers = 31;           // the client table's slots besides the host's own
inline constexpr size_t CommandsPerTurn = 20;      // of one player, taken into one turn at most
inline constexpr size_t CommandsWaiting = 200;     // of one player, waiting for a turn at most
inline constexpr int32_t TurnsAhead = 4096;        // turns past the last held a member keeps, at most

// Why the host dropped a player (the Dropped notice).
enum TDropReason : uint32_t {
  DropLeft = 1,       // its leave request
  DropSilent = 2,     // nothing heard for SilenceLimit
  DropBehind = 3,     // held the game too long
  DropNotLoaded = 4,  // did not load its world within LoadLimit
  DropDiverging = 5,  // diverged more than DivergencesPerMinute times
};

// ---------------------------------------------------------------------------
// The extension's messages (FLockstep_wire.cpp). Decoders return nothing for
// a datagram that is too short for its layout, carries counts its bytes do
// not hold, or a command that does not decode; they never read past the end.

inline constexpr size_t SessionHeaderSize = 8;
inline constexpr size_t ChunkBytes = 960;  // world bytes per chunk (the last may hold fewer)
inline constexpr size_t EchoSize = 8;      // bytes of the member's public key a Refuse or Challenge echoes

struct TSessionHeader {
  int32_t Kind = 0;
  uint32_t Session = 0;
};
struct THello {
  uint32_t Version = SessionVersion;
  TDigest Digest{};
  TPublicKey Public{};  // the member's, new for each join
  TCookie Cookie{};     // the host's Challenge's; zeros before it
};
using TEcho = std::array<uint8_t, EchoSize>;
TEcho EchoOf(const TPublicKey& memberPublic);
struct TRefuse {
  uint32_t Reason = 0;  // 1 other definitions, 2 other version, 3 joined too often (WorldsPerMinute)
  TEcho Echo{};
};
struct TChallenge {
  TCookie Cookie{};
  TEcho Echo{};
  TPublicKey HostPublic{};
};
struct TChunk {
  uint32_t WorldNumber = 0;  // counts the worlds sent to one member, from 1
  int32_t WorldTurn = 0;
  uint32_t WorldSize = 0;
  uint16_t Index = 0, Count = 0;
  std::vector<uint8_t> Bytes{};
};
struct TTurns {
  uint32_t CommandsTaken = 0;  // of the member's commands, in sequence order
  int32_t FirstTurn = 0;
  std::vector<std::vector<TCommand>> Turns{};  // each at most 255 commands
};
struct TAck {
  int32_t Held = -1, Ran = -1;
  uint32_t WorldNumber = 0;    // of the world being received, or the last loaded
  std::vector<bool> Chunks{};  // of the world being received; empty once loaded
};
struct TCommandBatch {
  uint32_t FirstSequence = 0;
  std::vector<TCommand> Commands{};  // at most 255
};
struct THashReport {
  int32_t Turn = 0;
  uint64_t Hash = 0;
};
struct TDivergence {
  int32_t Turn = 0, Player = 0;
};
struct TDropped {
  int32_t Player = 0;
  uint32_t Reason = 0;  // TDropReason
};

// Encoders give the fields; the sender appends the MAC where its kind has one
// (every kind but Hello, Refuse and Challenge). Decoders read a datagram
// without its MAC.
std::vector<uint8_t> EncodeSessionHeader(int32_t kind, uint32_t session);  // kind 18, End
std::vector<uint8_t> EncodeHello(const THello& m);                         // session 0
std::vector<uint8_t> EncodeRefuse(const TRefuse& m);                       // session 0
std::vector<uint8_t> EncodeChallenge(uint32_t session, const TChallenge& m);
std::vector<uint8_t> EncodeChunk(uint32_t session, const TChunk& m);
std::vector<uint8_t> EncodeTurns(uint32_t session, const TTurns& m);
std::vector<uint8_t> EncodeAck(uint32_t session, const TAck& m);
std::vector<uint8_t> EncodeCommandBatch(uint32_t session, const TCommandBatch& m);
std::vector<uint8_t> EncodeHashReport(uint32_t session, const THashReport& m);
std::vector<uint8_t> EncodeDivergence(uint32_t session, const TDivergence& m);
std::vector<uint8_t> EncodeDropped(uint32_t session, const TDropped& m);
// Bytes a turn takes in a Turns datagram.
size_t EncodedTurnSize(const std::vector<TCommand>& turn);
// Whether the kind carries a MAC.
bool SessionKindHasMac(int32_t kind);

std::optional<TSessionHeader> DecodeSessionHeader(std::span<const uint8_t> d);
std::optional<THello> DecodeHello(std::span<const uint8_t> d);
std::optional<TRefuse> DecodeRefuse(std::span<const uint8_t> d);
std::optional<TChallenge> DecodeChallenge(std::span<const uint8_t> d);
std::optional<TChunk> DecodeChunk(std::span<const uint8_t> d);
std::optional<TTurns> DecodeTurns(std::span<const uint8_t> d);
std::optional<TAck> DecodeAck(std::span<const uint8_t> d);
std::optional<TCommandBatch> DecodeCommandBatch(std::span<const uint8_t> d);
std::optional<THashReport> DecodeHashReport(std::span<const uint8_t> d);
std::optional<TDivergence> DecodeDivergence(std::span<const uint8_t> d);
std::optional<TDropped> DecodeDropped(std::span<const uint8_t> d);

// ---------------------------------------------------------------------------
// What a shared game needs of the transport and the console; the game's own
// by default, a simulated network in tests.
struct TSessionNet {
  // Sends one datagram to the dotted address, without a console line (the
  // turns flow every frame).
  void (*Send)(const std::string& address, std::span<const uint8_t> bytes);
  // A player-facing console line.
  void (*Console)(const std::string& text);
  // The address of the host: the server this copy joined.
  std::string (*ServerAddress)();
  // The team of the client at that address in this copy's client table; 0
  // when it is not there.
  int32_t (*ClientTeam)(const std::string& address);
  // Frees the client table's slot of a member the host dropped.
  void (*FreeClient)(const std::string& address);
};
extern TSessionNet SessionNet;
extern const TSessionNet GameSessionNet;

// Alone, host of a shared game, or member of one.
enum class TSessionRole : uint8_t { Alone, Host, Member };
TSessionRole SessionRole();
bool InSharedGame();  // host or member with the host's world loaded
// The turn run next (meaningful in a shared game).
int32_t SessionTurn();
// The shared game's number (0 alone); for tests and the fuzzer.
uint32_t SessionId();
// True while the host waits for a member that fell behind, or a member for
// turns it has not received.
bool SessionWaiting();

// Each frame, in place of the world's update: alone, UpdateGame; in a shared
// game, the steps that are due and held; plus the session's sends.
void AdvanceWorld();

// A datagram of kind 10 or more from that sender (dotted address).
void HandleSessionDatagram(std::span<const uint8_t> d, const std::string& sender);

// The basic protocol's events the session follows.
// This copy got its client number from a server other than itself: it offers
// to join that server's world.
void SessionJoinedServer();
// The client at that address left (its leave request): it leaves the turns.
void SessionClientLeft(const std::string& address);
// Whether the address is a member of this copy's shared game (the host sends
// the basic relays of unit creation and damage to the others only).
bool IsSessionMember(const std::string& address);
// Whether datagrams from the address (network byte order) are checked by
// their MACs: this copy's host, or one of its members. The flood guard never
// mutes those.
bool IsSessionPeer(uint32_t address);
// This copy quits: the members are told, or the host is left.
void LeaveSession();
// The host takes a command into the next turn it closes (a basic request from
// a client, converted, with the client's player number). Nothing unless this
// copy hosts a shared game. False when the player has CommandsWaiting
// commands waiting already: the command is refused.
bool HostCommand(const TCommand& cmd);

// What the host holds for its members, for tests and benchmarks.
struct TSessionCounts {
  size_t Members = 0;          // joined or loading
  size_t TurnsKept = 0;        // host: closed turns still needed and future ones; member: turns held
  size_t CommandsWaiting = 0;  // host: every player's, not yet in a turn
};
TSessionCounts SessionCounts();

// Back to a lone copy, forgetting any session (start-up, tests).
void ResetSession();
