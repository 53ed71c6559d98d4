// The client table: slots, joins up to the limit, leaving with the gap closed,
// and its console lines and number formats.
#include <ctime>

#include "NetFixture.h"

namespace {

using ClientTable = NetTest;

std::vector<std::string> Addresses() {
  std::vector<std::string> r;
  ForEachClient([&](const std::string& a) { r.push_back(a); });
  return r;
}

TEST_F(ClientTable, CreatedWithItselfInSlotZero) {
  ServerAddress = OwnAddress = "10.0.0.1";
  ClientTab.clients[5].time = 3;  // left over: creation frees every slot
  CreateClientTable();
  EXPECT_EQ(ServerAddress, "127.0.0.1");
  EXPECT_EQ(OwnAddress, "127.0.0.1");
  const TClient& own = ClientTab.clients[0];
  EXPECT_GT(own.time, 0);
  EXPECT_EQ(own.IP, "127.0.0.1");
  EXPECT_EQ(own.team, 1);
  EXPECT_EQ(own.race, 1);
  EXPECT_TRUE(own.p && own.s);
  EXPECT_EQ(OwnRace(), 1);
  for (int i = 1; i < ClientSlots; ++i) {
    const TClient& c = ClientTab.clients[i];
    EXPECT_TRUE(c.time == 0 && c.IP == "0.0.0.0" && c.team == 0 && c.race == 0 && !c.p && !c.s) << i;
  }
  EXPECT_EQ(Addresses(), std::vector<std::string>{"127.0.0.1"});
  // No endpoint: the notice's send reports its failure.
  EXPECT_EQ(TFakeWorld::Lines.front(), "Array of clients created");
  EXPECT_EQ(TFakeWorld::Lines.back(), "Error #5 :  Can't send to 127.0.0.1");
  // The copy itself is no player joining.
  for (const std::string& line : TFakeWorld::Lines) EXPECT_EQ(line.find("joined"), std::string::npos) << line;
}

TEST_F(ClientTable, ThirtyTwoJoinsFillItAndTheNextIsRefused) {
  CreateClientTable();
  for (int i = 1; i < ClientSlots; ++i) {
    TFakeWorld::Lines.clear();
    const std::string address = "10.0.1." + std::to_string(i);
    EXPECT_GT(AddClient(address, 1, false, false), 0);
    ASSERT_EQ(TFakeWorld::Lines.size(), 4u);
    EXPECT_THAT(TFakeWorld::Lines[0],
                ::testing::MatchesRegex("New client : time = [0-9.]+ team = " + std::to_string(i + 1) +
                                        " race = 1 p = 0 s = 0 IP = " + address));
    EXPECT_EQ(TFakeWorld::Lines[1], "Client added to cell " + std::to_string(i));
    // The same in words, for the player.
    EXPECT_EQ(TFakeWorld::Lines[2], "Player #" + std::to_string(i) + " joined from " + address);
    EXPECT_EQ(TFakeWorld::Lines[3], "Error #5 :  Can't send to " + address);
  }
  EXPECT_EQ(ClientTab.clients[31].IP, "10.0.1.31");
  EXPECT_EQ(ClientTab.clients[31].team, 32);
  TFakeWorld::Lines.clear();
  EXPECT_EQ(AddClient("10.0.2.1", 1, false, false), 0);
  EXPECT_EQ(TFakeWorld::Lines, std::vector<std::string>{"Array is full !"});  // and no number is sent
  EXPECT_EQ(Addresses().size(), 32u);
}

TEST_F(ClientTable, LeavingClosesTheGapAndKeepsTeams) {
  CreateClientTable();
  AddClient("10.0.0.2", 1, false, false);
  AddClient("10.0.0.3", 2, false, false);
  AddClient("10.0.0.4", 3, false, false);
  const TClient third = ClientTab.clients[2];
  TFakeWorld::Lines.clear();

  RemoveClient("10.0.0.2");
  ASSERT_EQ(TFakeWorld::Lines.size(), 4u);
  EXPECT_THAT(TFakeWorld::Lines[0],
              ::testing::MatchesRegex("Client time 0\\.[0-9]+ destroyed|Client time 0 destroyed"));
  EXPECT_EQ(TFakeWorld::Lines[1], "Client 2 moved to 1");
  EXPECT_EQ(TFakeWorld::Lines[2], "Client 3 moved to 2");
  EXPECT_EQ(TFakeWorld::Lines[3], "Player #1 left");
  EXPECT_EQ(Addresses(), (std::vector<std::string>{"127.0.0.1", "10.0.0.3", "10.0.0.4"}));
  // Moved clients keep their team, race and join time.
  EXPECT_EQ(ClientTab.clients[1].team, 3);
  EXPECT_EQ(ClientTab.clients[1].race, 2);
  EXPECT_EQ(ClientTab.clients[1].time, third.time);
  EXPECT_EQ(ClientTab.clients[2].team, 4);
  EXPECT_EQ(ClientTab.clients[3].time, 0);
  EXPECT_EQ(ClientTab.clients[3].IP, "0.0.0.0");
  // A new client takes the first free slot, with that slot's team.
  AddClient("10.0.0.5", 1, false, false);
  EXPECT_EQ(ClientTab.clients[3].team, 4);
}

TEST_F(ClientTable, RemovingTheLastOrAnUnknownClient) {
  CreateClientTable();
  AddClient("10.0.0.2", 1, false, false);
  AddClient("10.0.0.3", 1, false, false);
  EXPECT_EQ(Addresses().size(), 3u);
  TFakeWorld::Lines.clear();
  RemoveClient("10.0.0.9");
  RemoveClient("10.0.0.02");  // text comparison: not the same client
  EXPECT_TRUE(TFakeWorld::Lines.empty());
  RemoveClient("10.0.0.2");
  EXPECT_EQ(TFakeWorld::Lines,
            (std::vector<std::string>{TFakeWorld::Lines[0], "Client 2 moved to 1", "Player #1 left"}));
  RemoveClient("10.0.0.3");
  ASSERT_EQ(TFakeWorld::Lines.size(), 5u);  // the last slot: nothing moves
  // The one that moved down is still the player it was told it is.
  EXPECT_EQ(TFakeWorld::Lines[4], "Player #2 left");
  EXPECT_EQ(Addresses(), std::vector<std::string>{"127.0.0.1"});
}

// One address holds one slot: joining again gets the same slot and number
// back (thirty joins cannot fill the table), and the slot is free again once
// it leaves.
TEST_F(ClientTable, AnAddressThatJoinsAgainKeepsItsSlot) {
  const uint32_t bound = NetworkBindAddress;
  NetworkBindAddress = Ip("127.0.0.1");  // leaves the port free on 127.0.0.3
  StartAlone();
  NetworkBindAddress = bound;
  TRawPeer joiner("127.0.0.3", NetworkPort);  // receives what the table sends 127.0.0.3
  AddClient("127.0.0.2", 1, false, false);
  AddClient("127.0.0.3", 1, false, false);
  RemoveClient("127.0.0.2");  // 127.0.0.3 moves down to slot 1, still player #2
  TFakeWorld::Lines.clear();
  for (int i = 0; i < 30; ++i) AddClient("127.0.0.3", 1, false, false);
  EXPECT_EQ(Addresses(), (std::vector<std::string>{"127.0.0.1", "127.0.0.3"}));
  EXPECT_EQ(TFakeWorld::Lines[0], "Player #2 joined again from 127.0.0.3");
  EXPECT_EQ(ClientTab.clients[1].team, 3);
  // Told the number it plays under (2), not its slot's (1), every time.
  usleep(20000);
  std::vector<int32_t> numbers;
  uint8_t buffer[64];
  for (ssize_t n; (n = recv(joiner.fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
    if (auto m = DecodeClientNumber(std::span<const uint8_t>(buffer, static_cast<size_t>(n))))
      numbers.push_back(m->Slot);
  ASSERT_EQ(numbers.size(), 31u);
  EXPECT_EQ(numbers.front(), 2);  // its first join, in slot 2
  for (size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], 2) << i;
  // The own entry is not a joiner: a join from 127.0.0.1 takes a slot.
  AddClient("127.0.0.1", 1, false, false);
  EXPECT_EQ(Addresses().size(), 3u);
}

TEST(DateTime, NumberFormatAndEpoch) {
  struct TCase {
    double value;
    const char* text;
  };
  for (TCase c : {TCase{0, "0"},
                  {1, "1"},
                  {0.5, "0.5"},
                  {46006.45678240740740, "46006.4567824074"},
                  {0.000011574074074074, "1.1574074074074e-05"},
                  {-2.25, "-2.25"}})
    EXPECT_EQ(DateTimeText(c.value), c.text);
  // Local time, days since 1899-12-30.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const double expected = (static_cast<double>(now) + local.tm_gmtoff) / 86400.0 + 25569.0;
  EXPECT_NEAR(CurrentDateTime(), expected, 2.0 / 86400.0);
}

}  // namespace
