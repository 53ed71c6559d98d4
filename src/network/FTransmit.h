// Network layer: the socket, the client table and the protocol over them.
// The request-and-relay protocol: a copy sends requests to its server, the
// server relays them to every client of its table (itself included), and
// every copy applies the relays it receives from its server.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/FBuild.h"

// This copy's slot in its server's client table; set by the client-number
// notice (PlayerId follows it). zabu-lite never changes it.
extern int32_t ClientNumber;
// Where requests go; "127.0.0.1" until the script function "SetServer".
extern std::string ServerAddress;
// The address announced in join and leave requests; "127.0.0.1" until "SetServer".
extern std::string OwnAddress;

enum TMessageKind : int32_t {
  ChatRelay = 1,
  DamageRelay = 2,
  JoinRequest = 3,
  ChatRequest = 4,
  LeaveRequest = 5,  // zabu only, as are the kinds below
  CreateUnitRequest = 6,
  CreateUnitRelay = 7,
  ClientNumberNotice = 8,
  DamageRequest = 9,
};

// A text field: length byte, the characters, zeros up to 256 bytes.
inline constexpr std::size_t ShortStringSize = 256;
inline constexpr std::size_t MaxShortStringLength = ShortStringSize - 1;

// Bytes of each kind on the wire; 0 for a kind this build does not use.
std::size_t MessageSize(int32_t kind);

using TDatagram = std::vector<uint8_t>;

struct TChatMessage {        // kinds 1, 4
  int32_t ClientNumber = 0;  // not on the wire in zabu-lite
  std::string Text;
};
struct TDamageMessage {  // kinds 2, 9
  int32_t UnitId = 0;
  int32_t Amount = 0;
};
struct TJoinMessage {  // kind 3
  std::string Address;
  int32_t Team = 0;  // on the wire in zabu-lite only
  int32_t Race = 0;
};
struct TLeaveMessage {  // kind 5
  std::string Address;
};
struct TCreateUnitMessage {  // kinds 6, 7
  int32_t X = 0, Y = 0;      // world units
  int32_t UnitType = 0;      // index into UnitTypes
  int32_t Owner = 0;
};
struct TClientNumberMessage {  // kind 8
  int32_t Slot = 0;
};

// Encoders: the full datagram of the kind; texts are cut to 255 characters.
TDatagram EncodeChat(int32_t kind, const TChatMessage& m);
TDatagram EncodeDamage(int32_t kind, const TDamageMessage& m);
TDatagram EncodeJoin(const TJoinMessage& m);
TDatagram EncodeLeave(const TLeaveMessage& m);
TDatagram EncodeCreateUnit(int32_t kind, const TCreateUnitMessage& m);
TDatagram EncodeClientNumber(const TClientNumberMessage& m);

// Decoders: nothing when the datagram is shorter than its kind's layout
// (bytes past the layout are ignored). The kind code itself is not checked.
std::optional<TChatMessage> DecodeChat(std::span<const uint8_t> d);
std::optional<TDamageMessage> DecodeDamage(std::span<const uint8_t> d);
std::optional<TJoinMessage> DecodeJoin(std::span<const uint8_t> d);
std::optional<TLeaveMessage> DecodeLeave(std::span<const uint8_t> d);
std::optional<TCreateUnitMessage> DecodeCreateUnit(std::span<const uint8_t> d);
std::optional<TClientNumberMessage> DecodeClientNumber(std::span<const uint8_t> d);

// The kind code of a datagram (bytes 0-3); nothing when it has fewer than 4 bytes.
std::optional<int32_t> DatagramKind(std::span<const uint8_t> d);

// Reads the text field at offset: cut to the bytes that are there when the
// length byte claims more; empty when the field starts past the end.
std::string ReadShortString(std::span<const uint8_t> d, std::size_t offset);

// Send operations (each through the endpoint, with its console line).
void SendChatRequest(const std::string& text, int32_t clientNumber);
// Stores nothing: "SetServer" stores both addresses before calling this.
// zabu waits for the client number from then on: when none has come
// JoinAnswerTimeout ms later (FrameClock.Now, checked by PollNetwork), one
// console line says the server did not answer and what to check.
inline constexpr int64_t JoinAnswerTimeout = 5000;
void SendJoinRequest(const std::string& serverAddress, const std::string& ownAddress);
void SendLeaveRequest(const std::string& serverAddress, const std::string& ownAddress);
void SendCreateUnitRequest(int32_t x, int32_t y, int32_t unitType, int32_t owner);
// zabu: to the server address; zabu-lite: the damage message to "127.0.0.1".
void SendDamageRequest(int32_t unitId, int32_t amount);
void SendClientNumber(const std::string& address, int32_t slot);
void RelayChat(int32_t clientNumber, const std::string& text);
void RelayDamage(int32_t unitId, int32_t amount);
void RelayCreateUnit(int32_t x, int32_t y, int32_t unitType, int32_t owner);

// Whether a datagram of this kind from sender (IPv4, network byte order)
// is handled. Unknown kinds and datagrams too short to carry an address
// they are checked against are refused.
bool AcceptDatagram(std::span<const uint8_t> d, uint32_t sender);

// Acceptance and handler of one received datagram (at least 1 byte); false
// when it was refused. A remote datagram never raises out of here: a failing
// handler is logged.
bool HandleDatagram(std::span<const uint8_t> d, uint32_t sender);

// ---- The network's life -----------------------------------------------------

// Start-up: creates the network object (the socket, FNetwork.h), then the
// client table.
void StartNetwork();
// Closing: shuts sending down, handles every datagram still waiting
// (PollNetwork, "Cleaning Socket..." after each), closes the socket
// ("Connection closed") and destroys the network object. Safe without one.
void StopNetwork();
// Drops the endpoint without closing it politely (nothing is drained or
// reported) and returns the protocol state to its start: client number 0,
// both addresses "127.0.0.1", every slot of the client table free. Tests.
void ResetNetwork();

// Drains what is waiting, within PollBudget or PollMaxDatagrams: every
// datagram that is malformed, refused, too long or from a muted source is
// dropped, every one of the shared game's kinds is handled, and the poll ends
// after the first of the nine kinds it handles. -1: nothing was waiting (or
// only datagrams too long); 0: only empty datagrams ("Received zero" each);
// 1: otherwise.
inline constexpr std::chrono::microseconds PollBudget{1000};
inline constexpr int PollMaxDatagrams = 4096;
int PollNetwork();

// The flood guard of the endpoint (FNetSecurity.h): what it dropped and muted.
struct TFloodGuard;
const TFloodGuard& NetworkFloodGuard();
