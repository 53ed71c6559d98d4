// Network layer: the socket, the client table and the protocol over them.
// Client table.
#include "network/FServer.h"

#include <charconv>
#include <chrono>
#include <ctime>

#include "base/FBuild.h"
#include "network/FNetWorld.h"
#include "network/FNetwork.h"

// Keeps the table of joined clients as a gapless run from slot 0, where a nonzero join time marks
// a slot as used. Creating the table resets the protocol's addresses and then adds this copy as
// the first entry. Joins either find their existing entry or take the first free slot, and
// removals shift later entries down. Scans stop at the first free slot, so the run must stay
// unbroken. The clock helpers supply the join times and the numbers in the console lines.
TClientTab ClientTab;

namespace {

// Days from 1899-12-30 to 1970-01-01.
constexpr double DateTimeEpochOffset = 25569.0;

// Local wall-clock time of day, in days.
double TimeOfDay(const std::tm& local, int ms) {
  return (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ms / 1000.0) / 86400.0;
}

struct TLocalNow {
  std::tm local{};
  int ms = 0;
};

TLocalNow LocalNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  TLocalNow r;
  // Taken from the same clock reading as the whole seconds, so the fraction belongs to that
  // second.
  r.ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  localtime_r(&secs, &r.local);
  return r;
}

const char* BoolText(bool b) { return b ? "-1" : "0"; }

}  // namespace

double CurrentDateTime() {
  using namespace std::chrono;
  // One reading gives both date and time of day, so midnight cannot fall between them.
  const TLocalNow now = LocalNow();
  const year_month_day date{year{now.local.tm_year + 1900}, month{static_cast<unsigned>(now.local.tm_mon + 1)},
                            day{static_cast<unsigned>(now.local.tm_mday)}};
  // Local noon on 1970-01-02 gives 1 + 25569 = 25570 here, and the time of day makes it 25570.5.
  const double days = static_cast<double>(sys_days{date}.time_since_epoch().count()) + DateTimeEpochOffset;
  return days + TimeOfDay(now.local, now.ms);
}

std::string DateTimeText(double value) {
  char buf[64];
  // to_chars writes no terminating zero, so the string's end comes from r.ptr.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  return std::string(buf, r.ptr);
}

void CreateClientTable() {
  ClientTab.clients.fill(TClient{});
  if constexpr (!LiteBuild) NetWorld.ConsoleLine("Array of clients created");
  ClientTableProtocol.ResetAddresses();
  AddClient("127.0.0.1", 1, true, true);
}

double AddClient(const std::string& address, int32_t race, bool p, bool s, std::optional<int32_t> team) {
  // One slot per address: a copy that joins again (its first answer lost, or
  // started anew) gets its own slot back, so that nobody can fill the table
  // from one address.
  for (int k = 0; k < ClientSlots && ClientTab.clients[k].time != 0; ++k) {
    TClient& c = ClientTab.clients[k];
    if (c.IP != address || c.p) continue;
    if constexpr (!LiteBuild) {
      NetWorld.ConsoleLine("Player #" + std::to_string(c.team - 1) + " joined again from " + address);
      // The team gives the number, not k: a client that joined in slot 2 and moved to slot 1 still
      // has team 3 and is told 2.
      ClientTableProtocol.SendClientNumber(address, c.team - 1);  // the number it plays under
    }
    return c.time;
  }
  int slot = 0;
  while (slot < ClientSlots && ClientTab.clients[slot].time != 0) ++slot;
  if (slot == ClientSlots) {
    NetWorld.ConsoleLine("Array is full !");
    return 0;
  }
  TClient& c = ClientTab.clients[slot];
  c.time = CurrentDateTime();
  c.IP = address;
  c.team = team.value_or(slot + 1);
  c.race = race;
  c.p = p;
  c.s = s;
  if constexpr (!LiteBuild) {
    NetWorld.ConsoleLine("New client : time = " + DateTimeText(c.time) + " team = " + std::to_string(slot + 1) +
                         " race = " + std::to_string(race) + " p = " + BoolText(p) + " s = " + BoolText(s) +
                         " IP = " + address);
    NetWorld.ConsoleLine("Client added to cell " + std::to_string(slot));
    if (!p) NetWorld.ConsoleLine("Player #" + std::to_string(slot) + " joined from " + address);
    ClientTableProtocol.SendClientNumber(address, slot);
  } else if (!p) {
    NetWorld.ConsoleLine("A player joined from " + address);
  }
  return c.time;
}

void RemoveClient(const std::string& address) {
  int slot = 0;
  while (slot < ClientSlots && ClientTab.clients[slot].IP != address) ++slot;
  if (slot == ClientSlots) return;
  // The number the player was told when joining: a slot's team stays its
  // first slot + 1 when it moves down.
  const int32_t player = ClientTab.clients[slot].team - 1;
  // Clearing here is enough when the last used slot leaves, as the loop below then moves nothing.
  // The player number has to be read before this.
  ClientTab.clients[slot] = TClient{};
  const TLocalNow now = LocalNow();
  // Only the time of day is printed, so noon shows as 0.5.
  NetWorld.ConsoleLine("Client time " + DateTimeText(TimeOfDay(now.local, now.ms)) + " destroyed");
  int j = slot + 1;
  for (; j < ClientSlots && ClientTab.clients[j].time != 0; ++j) {
    ClientTab.clients[j - 1] = ClientTab.clients[j];
    NetWorld.ConsoleLine("Client " + std::to_string(j) + " moved to " + std::to_string(j - 1));
  }
  // After a shift the last client stands in two slots. Removing slot 1 of 0..3 copies 2 to 1 and 3
  // to 2, ends with j = 4 and frees slot 3.
  if (j > slot + 1) ClientTab.clients[j - 1] = TClient{};
  NetWorld.ConsoleLine("Player #" + std::to_string(player) + " left");
}

void ForEachClient(const std::function<void(const std::string&)>& action) {
  for (const TClient& c : ClientTab.clients) {
    if (c.time == 0) break;
    // The action receives a reference into the table, so it must not add or remove clients while
    // this loop runs.
    action(c.IP);
  }
}

int32_t OwnRace() { return ClientTab.clients[0].race; }

bool IsClientAddress(uint32_t address) {
  for (const TClient& c : ClientTab.clients) {
    if (c.time == 0) break;
    uint32_t a = 0;
    // Compares parsed addresses, not text; an entry that does not parse matches nothing.
    if (ParseAddress(c.IP, a) && a == address) return true;
  }
  return false;
}
