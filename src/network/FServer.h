// Network layer: the socket, the client table and the protocol over them.
// The client table every copy keeps as a server: the copies that joined it,
// in joining order, itself first. Relays go to every client in it.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct TClient {
  double time = 0;             // join moment, days since 1899-12-30 (local); 0: free slot
  std::string IP = "0.0.0.0";  // dotted IPv4
  int32_t team = 0;            // slot + 1 at joining; kept when the client moves down
  int32_t race = 0;
  bool p = false;  // true for the own entry only
  bool s = false;  // true for the own entry only
};

inline constexpr int ClientSlots = 32;

// The used slots are always an unbroken run from slot 0.
struct TClientTab {
  std::array<TClient, ClientSlots> clients;
};

extern TClientTab ClientTab;

// What the table asks of the protocol above it, which defines it
// (FTransmit.cpp): the table only keeps the clients, the protocol speaks to them.
struct TClientTableProtocol {
  // Sets the server and own addresses to "127.0.0.1" (a new table).
  void (*ResetAddresses)();
  // The client-number notice that tells a client its slot.
  void (*SendClientNumber)(const std::string& address, int32_t slot);
};
extern const TClientTableProtocol ClientTableProtocol;

// Frees every slot ("Array of clients created"), sets the server and own
// addresses to "127.0.0.1" and adds this copy as slot 0.
void CreateClientTable();

// Puts a client into the first free slot, reports it and sends it its slot
// number. Returns the join time, 0 when the table is full ("Array is full !").
// An address already in the table (other than the own entry) keeps its slot:
// it is told its number again.
// team: the team a zabu-lite join request carries; otherwise slot + 1.
double AddClient(const std::string& address, int32_t race, bool p, bool s, std::optional<int32_t> team = std::nullopt);

// Frees the first slot whose IP is exactly address and moves the following
// clients down one slot. Nothing happens for an unknown address.
void RemoveClient(const std::string& address);

// Calls action with the IP of slot 0, 1, 2 ... up to the first free slot.
void ForEachClient(const std::function<void(const std::string&)>& action);

// The race of slot 0, announced in join requests.
int32_t OwnRace();

// True when the IPv4 address (network byte order) is that of a used slot.
bool IsClientAddress(uint32_t address);

// Days since 1899-12-30 in local time, the time of day as the fraction.
double CurrentDateTime();
// A date-time as a decimal number: general format, at most 15 significant digits.
std::string DateTimeText(double value);
