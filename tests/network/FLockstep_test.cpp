// The shared game's datagrams: every layout round-trips, every shorter
// datagram is refused, and counts that the bytes do not hold are refused
// without reading past the end (the sanitizer build would see it).
#include <gtest/gtest.h>

#include <functional>

#include "network/FLockstep.h"

namespace {

TCommand SomeCommand(int32_t units) {
  TCommand c;
  c.Kind = TCommandKind::Order;
  c.Player = 2;
  c.Target = 9;
  c.Cell = {10, 20};
  for (int32_t i = 0; i < units; ++i) c.Units.push_back(100 + i);
  return c;
}

struct TLayout {
  const char* Name;
  int32_t Kind;
  std::vector<uint8_t> Bytes;
  size_t Size;  // 0: not fixed
  // Decodes and encodes again: the same bytes when the layout round-trips.
  std::function<std::optional<std::vector<uint8_t>>(std::span<const uint8_t>)> Again;
};

std::vector<TLayout> Layouts() {
  TDigest digest{};
  for (size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<uint8_t>(i * 7);
  TChunk chunk{.WorldNumber = 4, .WorldTurn = 37, .WorldSize = 2 * ChunkBytes + 5, .Index = 2, .Count = 3};
  chunk.Bytes.assign(5, 0xAB);
  TTurns turns{.CommandsTaken = 4, .FirstTurn = 120};
  turns.Turns = {{}, {SomeCommand(3)}, {SomeCommand(1), SomeCommand(0)}, {}};
  TAck ack{.Held = 130, .Ran = 125, .WorldNumber = 3};
  ack.Chunks = {true, false, true, true, false, false, false, true, true};
  TCommandBatch batch{.FirstSequence = 17, .Commands = {SomeCommand(2), SomeCommand(12)}};
  const uint32_t s = 0xCAFE0001;
  TPublicKey key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(200 - i);
  TCookie cookie{};
  for (size_t i = 0; i < cookie.size(); ++i) cookie[i] = static_cast<uint8_t>(i + 1);
  auto again = [](auto decode, auto encode) {
    return [decode, encode](std::span<const uint8_t> d) -> std::optional<std::vector<uint8_t>> {
      const auto m = decode(d);
      if (!m) return std::nullopt;
      return encode(*m);
    };
  };
  return {
      {"Hello", SessionHello, EncodeHello({.Version = 1, .Digest = digest, .Public = key, .Cookie = cookie}), 68,
       again(DecodeHello, [](const THello& m) { return EncodeHello(m); })},
      {"Refuse", SessionRefuse, EncodeRefuse({.Reason = 2, .Echo = EchoOf(key)}), 20,
       again(DecodeRefuse, [](const TRefuse& m) { return EncodeRefuse(m); })},
      {"Challenge", SessionChallenge, EncodeChallenge(s, {.Cookie = cookie, .Echo = EchoOf(key), .HostPublic = key}),
       56, again(DecodeChallenge, [s](const TChallenge& m) { return EncodeChallenge(s, m); })},
      {"Chunk", SessionChunk, EncodeChunk(s, chunk), 29,
       again(DecodeChunk, [s](const TChunk& m) { return EncodeChunk(s, m); })},
      {"Turns", SessionTurns, EncodeTurns(s, turns), 0,
       again(DecodeTurns, [s](const TTurns& m) { return EncodeTurns(s, m); })},
      {"Ack", SessionAck, EncodeAck(s, ack), 26, again(DecodeAck, [s](const TAck& m) { return EncodeAck(s, m); })},
      {"Commands", SessionCommands, EncodeCommandBatch(s, batch), 0,
       again(DecodeCommandBatch, [s](const TCommandBatch& m) { return EncodeCommandBatch(s, m); })},
      {"Hash", SessionHash, EncodeHashReport(s, {500, 0x0123456789ABCDEFull}), 20,
       again(DecodeHashReport, [s](const THashReport& m) { return EncodeHashReport(s, m); })},
      {"Diverged", SessionDiverged, EncodeDivergence(s, {750, 3}), 16,
       again(DecodeDivergence, [s](const TDivergence& m) { return EncodeDivergence(s, m); })},
      {"Dropped", SessionDropped, EncodeDropped(s, {.Player = 3, .Reason = DropBehind}), 16,
       again(DecodeDropped, [s](const TDropped& m) { return EncodeDropped(s, m); })},
  };
}

TEST(SessionWire, EveryLayoutRoundTripsAndShorterIsRefused) {
  for (const TLayout& l : Layouts()) {
    SCOPED_TRACE(l.Name);
    if (l.Size) {
      EXPECT_EQ(l.Bytes.size(), l.Size);
    }
    EXPECT_LE(l.Bytes.size(), MaxSessionDatagram);
    const auto header = DecodeSessionHeader(l.Bytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->Kind, l.Kind);
    const auto back = l.Again(l.Bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, l.Bytes);
    for (size_t n = 0; n < l.Bytes.size(); ++n) {
      // A Chunk is whole or nothing; the others only need their fields.
      const auto cut = l.Again(std::span(l.Bytes).first(n));
      EXPECT_FALSE(cut) << n << " bytes";
    }
  }
  EXPECT_EQ(EncodeSessionHeader(SessionEnd, 5).size(), SessionHeaderSize);
  EXPECT_FALSE(DecodeSessionHeader(std::vector<uint8_t>(7, 0)));
}

// Counts that claim more than the datagram holds, and pieces that do not fit
// the world they belong to, are refused.
TEST(SessionWire, ClaimsTheBytesDoNotHoldAreRefused) {
  const uint32_t s = 1;
  TChunk chunk{.WorldTurn = 1, .WorldSize = ChunkBytes + 1, .Index = 1, .Count = 2};
  chunk.Bytes = {1};
  ASSERT_TRUE(DecodeChunk(EncodeChunk(s, chunk)));
  struct Bad {
    const char* what;
    TChunk c;
  };
  const Bad bad[] = {
      {"index past the count", {.WorldTurn = 1, .WorldSize = ChunkBytes + 1, .Index = 2, .Count = 2, .Bytes = {1}}},
      {"count not the world's", {.WorldTurn = 1, .WorldSize = ChunkBytes + 1, .Index = 0, .Count = 3, .Bytes = {1}}},
      {"no chunks", {.WorldTurn = 1, .WorldSize = 0, .Index = 0, .Count = 0, .Bytes = {}}},
      {"short last chunk", {.WorldTurn = 1, .WorldSize = ChunkBytes + 2, .Index = 1, .Count = 2, .Bytes = {1}}},
  };
  for (const Bad& b : bad) EXPECT_FALSE(DecodeChunk(EncodeChunk(s, b.c))) << b.what;

  // Turns: a count of 300 turns in a datagram of 3.
  std::vector<uint8_t> turns = EncodeTurns(s, {.FirstTurn = 5, .Turns = {{}, {}, {}}});
  turns[16] = 44;
  turns[17] = 1;
  EXPECT_FALSE(DecodeTurns(turns));
  // A turn claiming a command that is not there.
  turns = EncodeTurns(s, {.FirstTurn = 5, .Turns = {{}}});
  turns.back() = 1;
  EXPECT_FALSE(DecodeTurns(turns));
  // A command batch counting more commands than it holds.
  std::vector<uint8_t> batch = EncodeCommandBatch(s, {.FirstSequence = 1, .Commands = {SomeCommand(1)}});
  batch[12] = 2;
  EXPECT_FALSE(DecodeCommandBatch(batch));
  // An acknowledgement whose bitmap is not its count's.
  std::vector<uint8_t> ack = EncodeAck(s, {.Held = 1, .Ran = 1, .WorldNumber = 1, .Chunks = {true, true}});
  ack[22] = 5;
  EXPECT_FALSE(DecodeAck(ack));
}

// What one datagram holds at most: a full turn of commands and a full chunk
// stay under the limit every copy receives.
TEST(SessionWire, TheLargestDatagramsFit) {
  TChunk chunk{.WorldTurn = 1, .WorldSize = 5 * ChunkBytes, .Index = 0, .Count = 5};
  chunk.Bytes.assign(ChunkBytes, 7);
  EXPECT_LE(EncodeChunk(1, chunk).size() + MacSize, MaxSessionDatagram);
  std::vector<TCommand> turn;
  while (EncodedTurnSize(turn) + EncodedTurnSize({SomeCommand(4)}) - 1 <= MaxSessionDatagram - 20 - MacSize)
    turn.push_back(SomeCommand(4));
  EXPECT_LE(EncodeTurns(1, {.Turns = {turn}}).size() + MacSize, MaxSessionDatagram);
  EXPECT_EQ(EncodeTurns(1, {.Turns = {turn}}).size(), SessionHeaderSize + 12 + EncodedTurnSize(turn));
}

}  // namespace
