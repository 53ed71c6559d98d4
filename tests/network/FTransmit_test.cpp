// Wire format, acceptance rules and handlers of the nine-kind protocol,
// driven through HandleDatagram without a socket.
#include <cstring>

#include "NetFixture.h"
#include "base/FFPS.h"

namespace {

// Reads four bytes with the lowest first. The top byte is cast to unsigned before its shift,
// because a value of 128 or more would otherwise reach the sign bit of an int; FE FF FF FF thus
// becomes 0xFFFFFFFE and then -2. Offsets are not checked, so callers assert the datagram's size
// first.
int32_t IntAt(const TDatagram& d, std::size_t offset) {
  return static_cast<int32_t>(d[offset] | d[offset + 1] << 8 | d[offset + 2] << 16 | uint32_t(d[offset + 3]) << 24);
}

// Builds datagrams that no encoder is asked for here: unknown kinds, kind codes cut short and
// expected byte runs.
TDatagram Raw(std::initializer_list<uint8_t> bytes) { return TDatagram(bytes); }

struct TLayoutCase {
  const char* name;
  TDatagram datagram;
  std::size_t size;
  // Sizes and offsets are written out as numbers rather than taken from the encoder, so a layout
  // change shows up here even if encoder and decoder change together.
  std::vector<std::pair<std::size_t, int32_t>> ints;  // offset, value
  // 0 is free to mean "no text" because bytes 0 to 3 of a datagram hold its kind code.
  std::size_t textOffset;                             // 0: no text
  std::string text;
};

TEST(WireFormat, EveryKindHasItsSizeAndFieldOffsets) {
  const std::vector<TLayoutCase> cases = {
      {"ChatRelay", EncodeChat(ChatRelay, {3, "hello"}), 264, {{0, 1}, {4, 3}}, 8, "hello"},
      {"DamageRelay", EncodeDamage(DamageRelay, {42, -500}), 12, {{0, 2}, {4, 42}, {8, -500}}, 0, ""},
      {"JoinRequest", EncodeJoin({"10.0.0.2", 0, 1}), 264, {{0, 3}, {260, 1}}, 4, "10.0.0.2"},
      {"ChatRequest", EncodeChat(ChatRequest, {-1, "x"}), 264, {{0, 4}, {4, -1}}, 8, "x"},
      {"LeaveRequest", EncodeLeave({"10.0.0.2"}), 260, {{0, 5}}, 4, "10.0.0.2"},
      {"CreateUnitRequest",
       EncodeCreateUnit(CreateUnitRequest, {100, 200, 0, 2}),
       20,
       {{0, 6}, {4, 100}, {8, 200}, {12, 0}, {16, 2}},
       0,
       ""},
      {"CreateUnitRelay",
       EncodeCreateUnit(CreateUnitRelay, {-7, 0x12345678, 6, 1}),
       20,
       {{0, 7}, {4, -7}, {8, 0x12345678}, {12, 6}, {16, 1}},
       0,
       ""},
      {"ClientNumberNotice", EncodeClientNumber({31}), 8, {{0, 8}, {4, 31}}, 0, ""},
      {"DamageRequest", EncodeDamage(DamageRequest, {7, 500}), 12, {{0, 9}, {4, 7}, {8, 500}}, 0, ""},
  };
  for (const TLayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    // An ASSERT, since the reads below index the datagram unchecked. A failure ends the whole
    // test, so the cases after it do not run.
    ASSERT_EQ(c.datagram.size(), c.size);
    EXPECT_EQ(MessageSize(IntAt(c.datagram, 0)), c.size);
    for (auto [offset, value] : c.ints) EXPECT_EQ(IntAt(c.datagram, offset), value) << "offset " << offset;
    if (c.textOffset != 0) {
      // A text field is one length byte, then the characters, then padding, 256 bytes in all. In a
      // chat it starts at 8 and ends the datagram at 264; in a join it starts at 4, which puts the
      // race at 260.
      EXPECT_EQ(c.datagram[c.textOffset], c.text.size());
      EXPECT_EQ(
          std::string(c.datagram.begin() + c.textOffset + 1, c.datagram.begin() + c.textOffset + 1 + c.text.size()),
          c.text);
      // Zeros from the end of the text to the end of the 256-byte field.
      for (std::size_t i = c.textOffset + 1 + c.text.size(); i < c.textOffset + ShortStringSize; ++i)
        ASSERT_EQ(c.datagram[i], 0) << "byte " << i;
    }
  }
  // Little-endian, byte by byte.
  const TDatagram d = EncodeDamage(DamageRelay, {0x01020304, -2});
  // Compared as raw bytes because IntAt assumes the same byte order as the layout it checks.
  // Skipping the kind code leaves 0x01020304 as 4, 3, 2, 1 and -2 as FE FF FF FF.
  EXPECT_EQ(TDatagram(d.begin() + 4, d.end()), Raw({4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST(WireFormat, UnusedKindsHaveNoLayout) {
  // A size of 0 means "no such kind". Besides the neighbours of 1 to 9, the negative and the
  // largest code would expose a lookup that uses the kind as an index without a range check.
  for (int32_t kind : {0, 10, 12, -1, 0x7FFFFFFF}) EXPECT_EQ(MessageSize(kind), 0u) << kind;
}

TEST(WireFormat, TextIsCutTo255Characters) {
  std::string text(300, 'a');
  text[254] = 'B';  // the last character kept
  text[255] = 'C';  // the first one cut
  const TDatagram d = EncodeChat(ChatRequest, {0, text});
  ASSERT_EQ(d.size(), 264u);
  EXPECT_EQ(d[8], 255);
  // The length byte sits at 8, so character i sits at 9 + i: index 254 lands on byte 263, the last
  // of the 264. The 'C' at index 255 has no room.
  EXPECT_EQ(d[8 + 255], 'B');
  EXPECT_EQ(DecodeChat(d)->Text, text.substr(0, 255));
  // 8-bit characters travel unchanged.
  const std::string bytes = "\xFF\x80 \x01";
  EXPECT_EQ(DecodeChat(EncodeChat(ChatRelay, {0, bytes}))->Text, bytes);
}

TEST(WireFormat, EveryKindDecodesWhatWasEncoded) {
  auto chat = DecodeChat(EncodeChat(ChatRelay, {5, "hi there"}));
  // ASSERT rather than EXPECT: reading through an empty optional is undefined, so the test has to
  // stop here if decoding fails. The same holds for each decoder below.
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->ClientNumber, 5);
  EXPECT_EQ(chat->Text, "hi there");
  auto damage = DecodeDamage(EncodeDamage(DamageRequest, {9, -3}));
  ASSERT_TRUE(damage);
  EXPECT_EQ(damage->UnitId, 9);
  EXPECT_EQ(damage->Amount, -3);
  // The middle value, the team, is not compared because this layout has no field for it: 4 bytes
  // of kind, 256 of address and 4 of race make up the 264.
  auto join = DecodeJoin(EncodeJoin({"192.168.1.20", 0, 4}));
  ASSERT_TRUE(join);
  EXPECT_EQ(join->Address, "192.168.1.20");
  EXPECT_EQ(join->Race, 4);
  auto leave = DecodeLeave(EncodeLeave({"10.1.2.3"}));
  ASSERT_TRUE(leave);
  EXPECT_EQ(leave->Address, "10.1.2.3");
  auto create = DecodeCreateUnit(EncodeCreateUnit(CreateUnitRelay, {1, 2, 3, 4}));
  ASSERT_TRUE(create);
  // Borrows TCreated for its equality operator, so the four fields are compared in one go and in
  // order.
  EXPECT_EQ(TCreated({create->X, create->Y, create->UnitType, create->Owner}), TCreated({1, 2, 3, 4}));
  auto notice = DecodeClientNumber(EncodeClientNumber({17}));
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->Slot, 17);
}

TEST(WireFormat, DatagramsShorterThanTheirLayoutAreRefused) {
  using TDecoder = bool (*)(std::span<const uint8_t>);
  struct TCase {
    const char* name;
    TDatagram full;
    // The decoders return different optional types. Each lambda reduces its result to a bool and
    // captures nothing, which lets it convert to this plain function pointer.
    TDecoder decode;
  };
  const std::vector<TCase> cases = {
      {"chat", EncodeChat(ChatRelay, {1, std::string(255, 'z')}), [](auto s) { return DecodeChat(s).has_value(); }},
      {"damage", EncodeDamage(DamageRelay, {1, 2}), [](auto s) { return DecodeDamage(s).has_value(); }},
      {"join", EncodeJoin({"1.2.3.4", 0, 1}), [](auto s) { return DecodeJoin(s).has_value(); }},
      {"leave", EncodeLeave({"1.2.3.4"}), [](auto s) { return DecodeLeave(s).has_value(); }},
      {"create", EncodeCreateUnit(CreateUnitRelay, {1, 2, 3, 4}),
       [](auto s) { return DecodeCreateUnit(s).has_value(); }},
      {"notice", EncodeClientNumber({1}), [](auto s) { return DecodeClientNumber(s).has_value(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.decode(c.full));
    // Exact-size heap copies, so a read past the end is caught by ASan.
    const std::vector<uint8_t> oneShort(c.full.begin(), c.full.end() - 1);
    EXPECT_FALSE(c.decode(oneShort));
    const std::vector<uint8_t> kindOnly(c.full.begin(), c.full.begin() + 4);
    EXPECT_FALSE(c.decode(kindOnly));
    std::vector<uint8_t> longer = c.full;  // trailing bytes are ignored
    longer.push_back(0xAB);
    EXPECT_TRUE(c.decode(longer));
  }
  EXPECT_FALSE(DatagramKind(Raw({1, 0, 0})));
  // Reading the kind does not judge it: 12 is returned although it has no layout. Refusing such a
  // kind is left to AcceptDatagram, tested further down.
  EXPECT_EQ(DatagramKind(Raw({12, 0, 0, 0})), 12);
}

TEST(WireFormat, TextFieldWhoseLengthByteLiesIsCutToWhatIsThere) {
  // The length byte claims 200 characters; only 5 follow before the end.
  const std::vector<uint8_t> d = {0, 0, 0, 0, 200, 'a', 'b', 'c', 'd', 'e'};
  // The field starts at 4, so its characters start at 5, and the 10-byte buffer holds 5 of the
  // claimed 200.
  EXPECT_EQ(ReadShortString(d, 4), "abcde");
  // Here the 'e' itself is taken as the length byte, claiming 101 characters with none behind it.
  EXPECT_EQ(ReadShortString(d, 9), "");   // the length byte is the last byte
  EXPECT_EQ(ReadShortString(d, 10), "");  // the field starts past the end
  EXPECT_EQ(ReadShortString(d, 1000), "");
  // A length byte of 0 with garbage behind it reads as empty.
  const std::vector<uint8_t> zero = {0, 'x', 'y'};
  EXPECT_EQ(ReadShortString(zero, 0), "");
}

// -------------------------------------------------------------------------
// Acceptance: this copy's server is 10.0.0.1; its own table holds itself
// and the client 10.0.0.2.

class Acceptance : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    ServerAddress = "10.0.0.1";
    AddClient("127.0.0.1", 1, true, true);
    AddClient("10.0.0.2", 1, false, false);
  }
};

TEST_F(Acceptance, EachKindComesOnlyFromItsSender) {
  struct TCase {
    TDatagram d;
    const char* sender;
    bool accepted;
  };
  const std::vector<TCase> cases = {
      // relays and the notice: the server only
      {EncodeChat(ChatRelay, {0, "x"}), "10.0.0.1", true},
      {EncodeChat(ChatRelay, {0, "x"}), "10.0.0.2", false},
      {EncodeChat(ChatRelay, {0, "x"}), "127.0.0.1", false},
      {EncodeDamage(DamageRelay, {0, 1}), "10.0.0.1", true},
      {EncodeDamage(DamageRelay, {0, 1}), "10.0.0.9", false},
      {EncodeCreateUnit(CreateUnitRelay, {0, 0, 0, 1}), "10.0.0.1", true},
      {EncodeCreateUnit(CreateUnitRelay, {0, 0, 0, 1}), "10.0.0.2", false},
      {EncodeClientNumber({1}), "10.0.0.1", true},
      {EncodeClientNumber({1}), "127.0.0.1", false},
      // join and leave: the address they carry, compared as an address
      {EncodeJoin({"10.0.0.7", 0, 1}), "10.0.0.7", true},
      {EncodeJoin({"10.0.0.7", 0, 1}), "10.0.0.2", false},
      {EncodeJoin({"010.0.0.7", 0, 1}), "10.0.0.7", false},  // not dotted-decimal IPv4
      {EncodeJoin({"not an address", 0, 1}), "10.0.0.7", false},
      {EncodeLeave({"10.0.0.2"}), "10.0.0.2", true},
      {EncodeLeave({"10.0.0.2"}), "10.0.0.1", false},
      // other requests: any client of the table
      {EncodeChat(ChatRequest, {0, "x"}), "10.0.0.2", true},
      {EncodeChat(ChatRequest, {0, "x"}), "127.0.0.1", true},
      {EncodeChat(ChatRequest, {0, "x"}), "10.0.0.1", false},
      {EncodeCreateUnit(CreateUnitRequest, {0, 0, 0, 1}), "10.0.0.2", true},
      {EncodeCreateUnit(CreateUnitRequest, {0, 0, 0, 1}), "10.0.0.3", false},
      {EncodeDamage(DamageRequest, {0, 1}), "127.0.0.1", true},
      {EncodeDamage(DamageRequest, {0, 1}), "192.168.0.1", false},
      // unknown kinds, and a kind code cut short
      {Raw({12, 0, 0, 0}), "10.0.0.1", false},
      {Raw({0, 0, 0, 0}), "127.0.0.1", false},
      {Raw({1, 0}), "10.0.0.1", false},
  };
  // The index goes into the failure message because several cases share kind and sender. The -1
  // stands in for the datagram too short to hold a kind code.
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(AcceptDatagram(cases[i].d, Ip(cases[i].sender)), cases[i].accepted)
        << "case " << i << " kind " << DatagramKind(cases[i].d).value_or(-1) << " from " << cases[i].sender;
}

// The same sender and kind are accepted in the table above while the client is listed, so the
// refusal here comes from the removal: membership is looked up for each datagram.
TEST_F(Acceptance, ClientsThatLeftAreStrangers) {
  RemoveClient("10.0.0.2");
  EXPECT_FALSE(AcceptDatagram(EncodeChat(ChatRequest, {1, "x"}), Ip("10.0.0.2")));
}

// -------------------------------------------------------------------------
// Handlers, with the stand-in world. No endpoint: sends only report.

using Handlers = NetTest;

TEST_F(Handlers, RelaysFromTheServerReachTheWorld) {
  // Id 5 appears twice on purpose, to show that damage stops at the first match: 100 - 30 leaves
  // 70 there and 100 on the second. Id 99 matches nothing, so the world reports false and no line
  // is written.
  TFakeWorld::Units = {{4, 100}, {5, 100}, {5, 100}};
  const uint32_t server = Ip("127.0.0.1");

  HandleDatagram(EncodeChat(ChatRelay, {3, "hello"}), server);
  HandleDatagram(EncodeChat(ChatRelay, {0, ""}), server);
  HandleDatagram(EncodeDamage(DamageRelay, {5, 30}), server);
  HandleDatagram(EncodeDamage(DamageRelay, {99, 30}), server);  // nobody has id 99
  HandleDatagram(EncodeCreateUnit(CreateUnitRelay, {100, 200, 6, 2}), server);

  EXPECT_EQ(TFakeWorld::Lines,
            (std::vector<std::string>{"Player #3 says : hello", "Player #0 says : ", "Unit 5 has lost 30 HP"}));
  // The first unit with the id only.
  EXPECT_EQ(TFakeWorld::Units[1].HP, 70);
  EXPECT_EQ(TFakeWorld::Units[2].HP, 100);
  EXPECT_EQ(TFakeWorld::Created, (std::vector<TCreated>{{100, 200, 6, 2}}));
}

TEST_F(Handlers, CreateUnitRelaysTheWorldCannotPlaceAreIgnored) {
  const uint32_t server = Ip("127.0.0.1");
  for (TCreated c : std::vector<TCreated>{{0, 0, 7, 1}, {0, 0, -1, 1}, {-100, 0, 0, 1}, {0, 6000, 0, 1}})
    HandleDatagram(EncodeCreateUnit(CreateUnitRelay, {c.X, c.Y, c.Type, c.Owner}), server);
  EXPECT_TRUE(TFakeWorld::Created.empty());
  EXPECT_TRUE(TFakeWorld::Lines.empty());
}

TEST_F(Handlers, ClientNumberNoticeSetsNumberAndPlayer) {
  HandleDatagram(EncodeClientNumber({1}), Ip("127.0.0.1"));
  EXPECT_EQ(ClientNumber, 1);
  // The player id is the slot plus one, so slot 1 plays as 2. INT32_MAX has no successor in 32
  // bits, and that notice must leave both values alone, not just the id.
  EXPECT_EQ(TFakeWorld::PlayerId, 2);
  // A slot whose player number would overflow changes nothing.
  HandleDatagram(EncodeClientNumber({INT32_MAX}), Ip("127.0.0.1"));
  EXPECT_EQ(ClientNumber, 1);
  EXPECT_EQ(TFakeWorld::PlayerId, 2);
}

TEST_F(Handlers, JoinAndLeaveChangeTheTable) {
  // This copy takes slot 0 first, so the join below lands in slot 1. A time of 0 marks a slot as
  // free, which is how the leave is checked.
  AddClient("127.0.0.1", 1, true, true);
  HandleDatagram(EncodeJoin({"10.0.0.2", 0, 3}), Ip("10.0.0.2"));
  EXPECT_EQ(ClientTab.clients[1].IP, "10.0.0.2");
  EXPECT_EQ(ClientTab.clients[1].race, 3);
  EXPECT_FALSE(ClientTab.clients[1].p);
  EXPECT_TRUE(TFakeWorld::HasLine("Client added to cell 1"));
  HandleDatagram(EncodeLeave({"10.0.0.2"}), Ip("10.0.0.2"));
  EXPECT_EQ(ClientTab.clients[1].time, 0);
}

TEST_F(Handlers, RequestsOfStrangersAndShortDatagramsDoNothing) {
  AddClient("127.0.0.1", 1, true, true);
  // Adding the client wrote lines of its own; they are cleared so that the empty check at the end
  // covers the datagrams alone.
  TFakeWorld::Lines.clear();
  HandleDatagram(EncodeChat(ChatRelay, {0, "x"}), Ip("10.9.9.9"));    // relay from a stranger
  HandleDatagram(EncodeChat(ChatRequest, {0, "x"}), Ip("10.9.9.9"));  // request from a stranger
  HandleDatagram(EncodeJoin({"10.9.9.9", 0, 1}), Ip("10.9.9.8"));     // join for someone else
  const TDatagram chat = EncodeChat(ChatRelay, {0, "x"});
  const std::vector<uint8_t> cut(chat.begin(), chat.begin() + 20);  // a cut relay
  HandleDatagram(cut, Ip("127.0.0.1"));
  const TDatagram join = EncodeJoin({"10.0.0.5", 0, 1});
  // 262 is 4 + 256 + 2, half of the race field. The address is whole and matches the sender, so it
  // is the missing length that has to stop this join.
  const std::vector<uint8_t> cutJoin(join.begin(), join.begin() + 262);  // address there, race cut
  HandleDatagram(cutJoin, Ip("10.0.0.5"));
  EXPECT_TRUE(TFakeWorld::Lines.empty());
  EXPECT_EQ(ClientTab.clients[1].time, 0);
}

// A join nobody answers: one line after 5 s of the frame clock, saying what
// to check; a client number from the server in time ends the wait.
TEST_F(Handlers, AJoinNobodyAnswersIsExplainedOnceAfterFiveSeconds) {
  const std::string hint =
      "No answer from 10.0.0.1 after 5 s: check the address, that the game runs there, and that UDP port 240 "
      "reaches it";
  // Counts whole-line matches, so a repeated hint is noticed and other lines, such as a failed
  // send, do not disturb the result.
  const auto hints = [&] { return std::count(TFakeWorld::Lines.begin(), TFakeWorld::Lines.end(), hint); };
  struct TStep {
    int64_t now;
    long hintsSoFar;
  };
  ServerAddress = "10.0.0.1";
  FrameClock.Now = 1000;
  SendJoinRequest(ServerAddress, "10.0.0.2");
  // The join goes out at 1000, so 5999 is 4999 ms later and still silent, while 6000 is exactly 5
  // s and brings the hint. The later steps check that it is not repeated.
  for (const TStep step : {TStep{1000, 0}, {5999, 0}, {6000, 1}, {6001, 1}, {60000, 1}}) {
    FrameClock.Now = step.now;
    PollNetwork();
    EXPECT_EQ(hints(), step.hintsSoFar) << "at " << step.now;
  }

  // Answered in time: nothing said.
  TFakeWorld::Lines.clear();
  FrameClock.Now = 100000;
  SendJoinRequest(ServerAddress, "10.0.0.2");
  FrameClock.Now = 104000;
  // Arrives 4 s after the join and from the address joined, so it is accepted as the server's
  // notice. The polls below start at 105000, exactly when the hint would have been due.
  HandleDatagram(EncodeClientNumber({1}), Ip("10.0.0.1"));
  EXPECT_EQ(ClientNumber, 1);
  for (const int64_t now : {105000, 110000, 200000}) {
    FrameClock.Now = now;
    PollNetwork();
  }
  EXPECT_EQ(hints(), 0);
  // The clock is global, so it goes back to its default or later tests would start at 200000. The
  // checks above are EXPECTs, which carry on after a failure, so this line is still reached.
  FrameClock = TFrameClock{};
}

TEST_F(Handlers, AFailingHandlerDoesNotRaiseOutOfTheFrame) {
  TFakeWorld::ThrowOnDamage = true;
  EXPECT_NO_THROW(HandleDatagram(EncodeDamage(DamageRelay, {1, 1}), Ip("127.0.0.1")));
  EXPECT_TRUE(TFakeWorld::Lines.empty());
}

}  // namespace
