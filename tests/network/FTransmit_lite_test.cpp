// zabu-lite's four-kind protocol: its layouts, its quiet client table, and
// a copy alone on loopback.
#include "NetFixture.h"

namespace {

int32_t IntAt(const TDatagram& d, std::size_t offset) {
  return static_cast<int32_t>(d[offset] | d[offset + 1] << 8 | d[offset + 2] << 16 | uint32_t(d[offset + 3]) << 24);
}

static_assert(LiteBuild, "this file tests the zabu-lite variant");

TEST(LiteWireFormat, FourKindsWithTheirLayouts) {
  EXPECT_EQ(MessageSize(1), 260u);
  EXPECT_EQ(MessageSize(2), 12u);
  EXPECT_EQ(MessageSize(3), 268u);
  EXPECT_EQ(MessageSize(4), 260u);
  for (int32_t kind : {0, 5, 6, 7, 8, 9, 10}) EXPECT_EQ(MessageSize(kind), 0u) << kind;

  const TDatagram chat = EncodeChat(ChatRelay, {77, std::string(300, 'q')});
  ASSERT_EQ(chat.size(), 260u);
  EXPECT_EQ(IntAt(chat, 0), 1);
  EXPECT_EQ(chat[4], 255);  // the text right after the kind: no client number
  EXPECT_EQ(chat[5], 'q');
  EXPECT_EQ(DecodeChat(chat)->Text, std::string(255, 'q'));

  const TDatagram join = EncodeJoin({"10.0.0.2", 3, 1});
  ASSERT_EQ(join.size(), 268u);
  EXPECT_EQ(IntAt(join, 0), 3);
  EXPECT_EQ(join[4], 8);
  EXPECT_EQ(IntAt(join, 260), 3);  // team
  EXPECT_EQ(IntAt(join, 264), 1);  // race
  const auto decoded = DecodeJoin(join);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->Address, "10.0.0.2");
  EXPECT_EQ(decoded->Team, 3);
  EXPECT_EQ(decoded->Race, 1);
  EXPECT_FALSE(DecodeJoin(std::span<const uint8_t>(join).first(267)));

  const TDatagram damage = EncodeDamage(DamageRelay, {4, 500});
  ASSERT_EQ(damage.size(), 12u);
  EXPECT_EQ(IntAt(damage, 8), 500);
}

class LiteNet : public NetTest {};

TEST_F(LiteNet, TheTableIsCreatedWithoutLinesOrNotice) {
  StartNetwork();
  EXPECT_EQ(TFakeWorld::Lines, std::vector<std::string>{"Connected"});
  EXPECT_EQ(ClientTab.clients[0].IP, "127.0.0.1");
  EXPECT_EQ(ClientTab.clients[0].team, 1);
  EXPECT_EQ(ClientTab.clients[0].race, 1);
  EXPECT_EQ(PollSome(20), -1);  // nothing was sent to itself
  EXPECT_EQ(ClientNumber, 0);
}

TEST_F(LiteNet, JoinTakesTeamAndRaceFromTheRequestAndIsNotAnswered) {
  StartNetwork();
  TFakeWorld::Lines.clear();
  TRawPeer peer("127.0.0.2");
  peer.Send(EncodeJoin({"127.0.0.2", 5, 2}));
  EXPECT_EQ(PollSome(), 1);
  EXPECT_EQ(ClientTab.clients[1].IP, "127.0.0.2");
  EXPECT_EQ(ClientTab.clients[1].team, 5);
  EXPECT_EQ(ClientTab.clients[1].race, 2);
  // No table lines and no client-number send: the join said in words only.
  EXPECT_EQ(TFakeWorld::Lines, std::vector<std::string>{"A player joined from 127.0.0.2"});
  TFakeWorld::Lines.clear();

  // The joiner is a client now: its text request is relayed as kind 1 to the
  // whole table, and the relay shows the text unchanged.
  peer.Send(EncodeChat(ChatRequest, {0, "Player 2: hi"}));
  EXPECT_EQ(PollSome(), 1);
  EXPECT_EQ(TFakeWorld::Lines,
            (std::vector<std::string>{"260 bytes sent to 127.0.0.1", "260 bytes sent to 127.0.0.2"}));
  EXPECT_EQ(PollSome(), 1);
  EXPECT_EQ(TFakeWorld::Lines.back(), "Player 2: hi");
  // A leave request does not exist in zabu-lite: kind 5 is ignored.
  peer.Send(EncodeLeave({"127.0.0.2"}));
  EXPECT_EQ(PollSome(), 1);
  EXPECT_EQ(ClientTab.clients[1].IP, "127.0.0.2");
}

TEST_F(LiteNet, DamageGoesToItselfAndIsAppliedWithoutRelay) {
  StartNetwork();
  TFakeWorld::Units = {{3, 1000}};
  TFakeWorld::Lines.clear();
  SendDamageRequest(3, 500);
  EXPECT_EQ(TFakeWorld::Lines, std::vector<std::string>{"12 bytes sent to 127.0.0.1"});
  EXPECT_EQ(PollSome(), 1);
  EXPECT_EQ(TFakeWorld::Lines.back(), "Unit 3 has lost 500 HP");
  EXPECT_EQ(TFakeWorld::Units[0].HP, 500);
  EXPECT_EQ(PollSome(20), -1);  // nothing relayed

  // From a stranger: dropped. Kinds of the full protocol: ignored.
  TRawPeer stranger("127.0.0.3");
  stranger.Send(EncodeDamage(DamageRelay, {3, 1}));
  stranger.Send(EncodeCreateUnit(CreateUnitRelay, {10, 10, 0, 1}));
  usleep(20000);
  EXPECT_EQ(PollSome(), 1);  // both refused, drained in one pass
  EXPECT_EQ(PollNetwork(), -1);
  EXPECT_EQ(TFakeWorld::Units[0].HP, 500);
  EXPECT_TRUE(TFakeWorld::Created.empty());
}

TEST_F(LiteNet, JoinRequestCarriesTheOwnSlotZero) {
  StartNetwork();
  // The server listens on a port of its own (ours is taken by the endpoint on
  // every local address); sends go to whatever NetworkPort says.
  NetworkPort = FreeUdpPort();
  TRawPeer server("127.0.0.4", NetworkPort);
  ServerAddress = "127.0.0.4";
  OwnAddress = "127.0.0.1";
  TFakeWorld::Lines.clear();
  SendJoinRequest(ServerAddress, OwnAddress);
  EXPECT_EQ(TFakeWorld::Lines, std::vector<std::string>{"268 bytes sent to 127.0.0.4"});
  std::vector<uint8_t> got(2048);
  usleep(10000);
  const ssize_t n = recv(server.fd, got.data(), got.size(), MSG_DONTWAIT);
  ASSERT_EQ(n, 268);
  got.resize(268);
  const auto join = DecodeJoin(got);
  ASSERT_TRUE(join);
  EXPECT_EQ(join->Address, "127.0.0.1");
  EXPECT_EQ(join->Team, 1);
  EXPECT_EQ(join->Race, 1);
}

}  // namespace
