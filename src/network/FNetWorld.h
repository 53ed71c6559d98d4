// Network layer: the socket, the client table and the protocol over them.
// What the network does to the rest of the game: console lines, unit
// creation, damage and the local player number. The handlers of remote
// datagrams go through these calls only, so the protocol can be run against
// a stand-in world (tests, the fuzzing harness).
#pragma once
#include <cstdint>
#include <string>

struct TNetWorld {
  // A player-facing line on the chat console.
  void (*ConsoleLine)(const std::string& text);
  // The console line of a datagram sent: on the console like any other,
  // handed to the interface as the network's chatter.
  void (*SentLine)(const std::string& text);
  // True when type is a valid index of the unit types and the footprint of a
  // unit of that type created at world point (x, y) lies on the map.
  bool (*CanCreateUnit)(int32_t x, int32_t y, int32_t type);
  // Creates the unit at once, whether or not its place is free.
  void (*CreateUnit)(int32_t x, int32_t y, int32_t type, int32_t owner);
  // Damages the first unit with that id; false when no unit has it.
  bool (*DamageUnit)(int32_t id, int32_t amount);
  // The local player's number.
  void (*SetPlayerId)(int32_t id);
};

// Defaults to the game's own world and console.
extern TNetWorld NetWorld;
extern const TNetWorld GameNetWorld;
