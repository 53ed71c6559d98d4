// The endpoint on loopback, and a single copy playing alone through it.
#include "NetFixture.h"

namespace {

using Endpoint = NetTest;

TEST_F(Endpoint, StartUpReportsInOrderAndTheNoticeComesBack) {
  StartNetwork();
  ASSERT_EQ(TFakeWorld::Lines.size(), 5u);
  EXPECT_EQ(TFakeWorld::Lines[0], "Connected");
  EXPECT_EQ(TFakeWorld::Lines[1], "Array of clients created");
  EXPECT_THAT(TFakeWorld::Lines[2],
              ::testing::MatchesRegex(
                  "New client : time = [0-9]+\\.[0-9]+ team = 1 race = 1 p = -1 s = -1 IP = 127\\.0\\.0\\.1"));
  EXPECT_EQ(TFakeWorld::Lines[3], "Client added to cell 0");
  EXPECT_EQ(TFakeWorld::Lines[4], "8 bytes sent to 127.0.0.1");
  EXPECT_EQ(NetworkSocket, Network->socketHandle);
  EXPECT_EQ(Network->nonBlockingArg, 1u);

  ClientNumber = 5;
  EXPECT_EQ(PollSome(), 1);
  EXPECT_EQ(ClientNumber, 0);
  EXPECT_EQ(TFakeWorld::PlayerId, 1);
  EXPECT_EQ(PollNetwork(), -1);  // non-blocking: nothing more waiting
}

TEST_F(Endpoint, SendReportsBytesOrTheError) {
  StartAlone();
  const std::vector<uint8_t> twenty(20, 0);
  Network->SendTo("127.0.0.1", twenty.data(), twenty.size());
  // Nothing is sent for an address that does not parse (no broadcast either).
  Network->SendTo("127.0.0.300", twenty.data(), twenty.size());
  Network->SendTo("", twenty.data(), twenty.size());
  EXPECT_EQ(TFakeWorld::Lines,
            (std::vector<std::string>{"20 bytes sent to 127.0.0.1", "Error #5 :  Can't send to 255.255.255.255",
                                      "Error #5 :  Can't send to 255.255.255.255"}));
  EXPECT_EQ(PollSome(), 1);      // the 20 bytes (kind 0: ignored)
  EXPECT_EQ(PollNetwork(), -1);  // and nothing else arrived
  EXPECT_EQ(TFakeWorld::Lines.size(), 3u);
}

TEST_F(Endpoint, ASecondCopyOnTheSamePortCannotBind) {
  StartAlone();
  auto second = TNetwork::Create();
  EXPECT_EQ(TFakeWorld::Lines,
            (std::vector<std::string>{"Error #3 :  Can't bind socket", "1 errors while trying to connect"}));
  // The first endpoint keeps working; a copy whose Create failed has no socket.
  EXPECT_EQ(NetworkSocket, Network->socketHandle);
  second.reset();
  EXPECT_EQ(NetworkSocket, Network->socketHandle);

  Network.reset();
  NetworkSocket = -1;
  TFakeWorld::Lines.clear();
  const uint8_t byte = 0;
  NetworkSendTo("127.0.0.1", &byte, 1);
  EXPECT_EQ(TFakeWorld::Lines, (std::vector<std::string>{"Error #5 :  Can't send to 127.0.0.1"}));
  EXPECT_EQ(PollNetwork(), -1);
}

TEST_F(Endpoint, EmptyUnknownAndOverlongDatagrams) {
  StartAlone();
  TRawPeer peer("127.0.0.1");
  peer.Send({});
  EXPECT_EQ(PollSome(), 0);
  EXPECT_EQ(TFakeWorld::Lines, (std::vector<std::string>{"Received zero"}));

  peer.Send({12, 0, 0, 0, 1, 2, 3});  // kind 12: received, ignored, reported as 1
  EXPECT_EQ(PollSome(), 1);
  peer.Send({1, 0, 0});  // not even a kind code
  EXPECT_EQ(PollSome(), 1);

  // Longer than 1024 bytes: dropped as if nothing were waiting. The chat
  // relay behind it still comes through.
  TDatagram big = EncodeChat(ChatRelay, {0, "big"});
  big.resize(1025);
  peer.Send(big);
  TDatagram exact = EncodeChat(ChatRelay, {0, "exact"});
  exact.resize(1024);
  peer.Send(exact);
  int handled = -1;
  for (int i = 0; i < 200 && handled != 1; ++i) handled = PollSome(1);
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(TFakeWorld::Lines, (std::vector<std::string>{"Received zero", "Player #0 says : exact"}));
}

TEST_F(Endpoint, ACopyAlonePlaysThroughItsLoopback) {
  StartAlone();
  SendCreateUnitRequest(100, 200, 0, ClientNumber + 1);
  EXPECT_EQ(TFakeWorld::Lines, (std::vector<std::string>{"20 bytes sent to 127.0.0.1"}));
  EXPECT_EQ(PollSome(), 1);  // the request: relayed to the table
  EXPECT_TRUE(TFakeWorld::Created.empty());
  EXPECT_EQ(PollSome(), 1);  // the relay: the unit
  EXPECT_EQ(TFakeWorld::Created, (std::vector<TCreated>{{100, 200, 0, 1}}));

  TFakeWorld::Lines.clear();
  SendChatRequest("hello", ClientNumber);
  EXPECT_EQ(PollSome(), 1);
  EXPECT_EQ(PollSome(), 1);
  EXPECT_EQ(TFakeWorld::Lines, (std::vector<std::string>{"264 bytes sent to 127.0.0.1", "264 bytes sent to 127.0.0.1",
                                                         "Player #0 says : hello"}));

  TFakeWorld::Units = {{0, 600}};
  TFakeWorld::Lines.clear();
  SendDamageRequest(0, 500);
  EXPECT_EQ(PollSome(), 1);
  EXPECT_EQ(PollSome(), 1);
  EXPECT_EQ(TFakeWorld::Lines.back(), "Unit 0 has lost 500 HP");
  EXPECT_EQ(TFakeWorld::Units[0].HP, 100);
}

TEST_F(Endpoint, RelaysFromAStrangerAreDropped) {
  StartAlone();
  TRawPeer stranger("127.0.0.2");
  stranger.Send(EncodeChat(ChatRelay, {9, "spoof"}));
  stranger.Send(EncodeCreateUnit(CreateUnitRelay, {10, 10, 0, 9}));
  stranger.Send(EncodeChat(ChatRequest, {9, "spoof"}));
  usleep(20000);
  EXPECT_EQ(PollSome(), 1);  // refused datagrams are all drained in one pass
  EXPECT_EQ(PollNetwork(), -1);
  EXPECT_TRUE(TFakeWorld::Lines.empty());  // refused without a line, nothing relayed
  EXPECT_TRUE(TFakeWorld::Created.empty());
}

TEST_F(Endpoint, CloseHandlesWhatIsStillWaiting) {
  StartAlone();
  TRawPeer peer("127.0.0.1");
  peer.Send(EncodeChat(ChatRelay, {0, "one"}));
  peer.Send(EncodeChat(ChatRelay, {0, "two"}));
  usleep(20000);
  StopNetwork();
  EXPECT_EQ(TFakeWorld::Lines,
            (std::vector<std::string>{"Player #0 says : one", "Cleaning Socket...", "Player #0 says : two",
                                      "Cleaning Socket...", "Connection closed"}));
  EXPECT_FALSE(Network);
  EXPECT_EQ(NetworkSocket, -1);
  StopNetwork();  // twice: nothing more
  EXPECT_EQ(TFakeWorld::Lines.size(), 5u);
  EXPECT_EQ(PollNetwork(), -1);
}

TEST_F(Endpoint, RequestsDrainedAtCloseCannotBeRelayedAnyMore) {
  StartAlone();
  SendChatRequest("late", 0);  // waiting when Close shuts sending down
  usleep(20000);
  TFakeWorld::Lines.clear();
  StopNetwork();  // the relay's send fails: reported, and the program lives on
  EXPECT_EQ(TFakeWorld::Lines, (std::vector<std::string>{"Error #5 :  Can't send to 127.0.0.1", "Cleaning Socket...",
                                                         "Connection closed"}));
}

TEST(Address, ParsesDottedIPv4Only) {
  struct TCase {
    const char* text;
    bool ok;
  };
  for (TCase c : {TCase{"127.0.0.1", true},
                  {"0.0.0.0", true},
                  {"255.255.255.255", true},
                  {"10.0.0.256", false},
                  {"1.2.3", false},
                  {"localhost", false},
                  {"::1", false},
                  {" 1.2.3.4", false},
                  {"", false}}) {
    uint32_t a = 0;
    EXPECT_EQ(ParseAddress(c.text, a), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(AddressText(a), c.text);
    }
  }
}

}  // namespace
