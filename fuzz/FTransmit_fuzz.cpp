// libFuzzer harness: arbitrary datagrams into the network handler, with the
// world set up, from the server's address, a client's, a stranger's, or the
// address the datagram itself carries (so joins and leaves get through).
// Datagrams of the shared game's kinds go to its handler, with this copy
// alone, hosting a game the client at 10.0.0.2 has joined (the harness plays
// that member, keys and all), or a member of the game of the server at
// 10.0.0.1 with its world loaded (the harness plays that host). So that the
// fuzzer reaches the handlers behind the MAC, it may seal the datagram with
// the right key.
//   input: byte 0 picks the sender (bits 0-1), the role (bits 2-3), whether
//   the session number is set right (bit 4) and whether the datagram is
//   sealed with the key of the member or host the harness plays (bit 5);
//   the rest (at most 1024 bytes) is the datagram
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "SessionPeer.h"
#include "base/FConsole.h"
#include "map/Fmap.h"
#include "network/FLockstep.h"
#include "network/FNetWorld.h"
#include "network/FNetwork.h"
#include "network/FServer.h"
#include "network/FTransmit.h"
#include "world/FUnitLoad.h"
#include "world/FUnit_local.h"
#include "world/FWorldState.h"

namespace {

void SetUpOnce() {
  for (int32_t size : {1, 3, 2, 0, 1000, -4}) {
    TUnitAttributes t;
    t.name = "Type" + std::to_string(size);
    t.model = "zergling.mdx";
    t.hp = 100;
    t.size = size;
    t.isbuilding = size == 3;
    UnitTypes.push_back(t);
  }
  InitMap(MapCells, MapCells);
  CreatePathSearch(MapCells, MapCells);  // a world received or a turn run may route units
}

// Back to the same start for every input: three units, a table of two.
void ResetFuzzWorld() {
  // Clearing the footprints is much cheaper than a new grid.
  for (const auto& u : Units)
    if (!u->Dead) Vacate(*u, u->Cell.x, u->Cell.y);
  Units.clear();
  Selection.clear();
  for (auto& g : Groups) g.clear();
  NextUnitId = 0;
  CreateUnit(100, 100, UnitTypes[0], 1);
  CreateUnit(200, 200, UnitTypes[1], 2);
  CreateUnit(300, 300, UnitTypes[2], 1);
  Selection.push_back(Units[0].get());
  Units[0]->Selected = true;
  Groups[3].push_back(Units[1].get());
  ClientTab = TClientTab{};
  AddClient("127.0.0.1", 1, true, true);
  AddClient("10.0.0.2", 1, false, false);
  ServerAddress = "10.0.0.1";
  OwnAddress = "10.0.0.2";
  ClientNumber = 1;
  PlayerId = 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = (SetUpOnce(), true);
  (void)once;
  if (size < 2) return 0;
  ResetFuzzWorld();
  const std::span<const uint8_t> datagram(data + 1, std::min<size_t>(size - 1, MaxDatagramSize));
  uint32_t sender = 0;
  switch (data[0] % 4) {
    case 0: ParseAddress("10.0.0.1", sender); break;
    case 1: ParseAddress("10.0.0.2", sender); break;
    case 2: ParseAddress("10.9.9.9", sender); break;
    default:
      if (datagram.size() > 4) ParseAddress(ReadShortString(datagram, 4), sender);
      break;
  }
  const auto kind = DatagramKind(datagram);
  if (!kind || *kind < FirstSessionKind || *kind > LastSessionKind) {
    HandleDatagram(datagram, sender);
    return 0;
  }
  ResetSession();
  TSessionWire::Reset();
  TSessionWire::Teams = {{"10.0.0.2", 2}};
  SessionNet = TSessionWire::Net();
  std::vector<uint8_t> d(datagram.begin(), datagram.end());
  const TKey* key = nullptr;
  static TTestMember member{.Address = "10.0.0.2"};
  static TTestHost host;
  switch ((data[0] >> 2) % 3) {
    case 1:
      // Hosting: the member's handshake, and its world loaded.
      member.Seen = 0;
      if (!member.Handshake()) return 0;
      AdvanceWorld();
      member.Send(EncodeAck(SessionId(), {.Held = -1, .Ran = -1, .WorldNumber = 1}));
      key = &member.Key;
      break;
    case 2: {
      PlayerId = 2;
      SessionJoinedServer();
      AdvanceWorld();
      if (!host.Challenge()) return 0;
      host.SendWorld(SaveWorld(DefinitionsDigest()), 1, 0);
      key = &host.Key;
      break;
    }
    default: break;
  }
  if ((data[0] & 16) && d.size() >= SessionHeaderSize)
    for (int i = 0; i < 4; ++i) d[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(SessionId() >> (8 * i));
  if ((data[0] & 32) && key && d.size() + MacSize <= MaxDatagramSize) AppendMac(d, *key);
  HandleSessionDatagram(d, AddressText(sender));
  AdvanceWorld();
  return 0;
}
