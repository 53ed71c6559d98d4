// Network layer: the socket, the client table and the protocol over them.
// The shared game's datagrams as bytes (the layout is drawn in FLockstep.h).
#include <algorithm>

#include "network/FLockstep.h"

namespace {

// Turns the shared game's messages into little-endian bytes and back. An encoder starts a TOut
// with kind and session, then appends its fields in a fixed order; the matching decoder walks a
// TIn over the same order and returns nothing once a read has run past the end. Only that order
// ties the two sides together, so a field added to an encoder must be added to its decoder and to
// the sizes the asserts pin. No MAC is added or checked here.
constexpr size_t HelloSize = SessionHeaderSize + 4 + 16 + 32 + 8;
constexpr size_t RefuseSize = SessionHeaderSize + 4 + EchoSize;
constexpr size_t ChallengeSize = SessionHeaderSize + 8 + EchoSize + 32;
constexpr size_t ChunkHeaderSize = SessionHeaderSize + 16;
constexpr size_t TurnsHeaderSize = SessionHeaderSize + 12;
constexpr size_t AckHeaderSize = SessionHeaderSize + 16;
constexpr size_t CommandsHeaderSize = SessionHeaderSize + 8;
constexpr size_t HashSize = SessionHeaderSize + 12;
constexpr size_t DivergedSize = SessionHeaderSize + 8;
constexpr size_t DroppedSize = SessionHeaderSize + 8;
static_assert(HelloSize == 68 && RefuseSize == 20 && ChallengeSize == 56);
static_assert(ChunkHeaderSize == 24 && TurnsHeaderSize == 20);
static_assert(AckHeaderSize == 24 && CommandsHeaderSize == 16 && HashSize == 20 && DivergedSize == 16);
static_assert(DroppedSize == 16);
// An unproved address is answered with less than it sent.
static_assert(RefuseSize < HelloSize && ChallengeSize < HelloSize);
// The largest chunk must still fit in one datagram with its MAC, which is appended after encoding;
// raising ChunkBytes too far stops the build here.
static_assert(ChunkHeaderSize + ChunkBytes + MacSize <= MaxSessionDatagram);

struct TOut {
  std::vector<uint8_t> b;
  TOut(int32_t kind, uint32_t session) {
    I32(kind);
    U32(session);
  }
  // Lowest byte first, whatever the machine's own order: Put(0x1234, 2) appends 34 then 12. Bytes
  // of v above n are dropped.
  void Put(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U8(uint32_t v) { Put(v, 1); }
  void U16(uint32_t v) { Put(v, 2); }
  void U32(uint32_t v) { Put(v, 4); }
  void I32(int32_t v) { Put(static_cast<uint32_t>(v), 4); }
  void Bytes(std::span<const uint8_t> s) { b.insert(b.end(), s.begin(), s.end()); }
};

// A bounded cursor: reading past the end marks it bad and gives zeros.
struct TIn {
  std::span<const uint8_t> d;
  // Starts after the kind and session, which DecodeSessionHeader reads on its own by starting at
  // 0.
  size_t at = SessionHeaderSize;
  bool bad = false;
  uint64_t Get(size_t n) {
    // The start position can already lie past the end of a short datagram, so that is tested
    // before the subtraction: with 5 bytes and at = 8, 5 - 8 would wrap to a huge size. Once bad
    // is set it stays set, so a decoder can read all its fields and check once at the end.
    if (bad || d.size() < at || d.size() - at < n) {
      bad = true;
      return 0;
    }
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint64_t{d[at + i]} << (8 * i);
    at += n;
    return v;
  }
  uint32_t U8() { return static_cast<uint32_t>(Get(1)); }
  uint32_t U16() { return static_cast<uint32_t>(Get(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Get(4)); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  size_t Left() const { return bad || d.size() < at ? 0 : d.size() - at; }
  // A fixed-size field, copied; zeros and bad when it is not all there.
  template <size_t N>
  void Into(std::array<uint8_t, N>& out) {
    const auto s = Take(N);
    if (!bad) std::copy(s.begin(), s.end(), out.begin());
  }
  // Gives a view into the datagram, not a copy, so it is good only as long as the datagram's bytes
  // are.
  std::span<const uint8_t> Take(size_t n) {
    if (bad || Left() < n) {
      bad = true;
      return {};
    }
    const auto s = d.subspan(at, n);
    at += n;
    return s;
  }
  // One command; marks the cursor bad when none decodes.
  TCommand Command() {
    // subspan needs a position inside the datagram. That holds once a read has succeeded, and the
    // decoders here read their fixed fields before the first command.
    const auto c = bad ? std::nullopt : DecodeCommand(d.subspan(at));
    if (!c) {
      bad = true;
      return {};
    }
    // A command's length depends on its contents, so the decoder reports the bytes it used and the
    // next command starts right after them.
    at += c->second;
    return c->first;
  }
};

// The last step of a decoder: a value is handed out only if no read failed, so a half-filled
// message never reaches the caller. It does not look at bytes left unread; DecodeChunk checks its
// length itself.
template <typename T>
std::optional<T> Done(const TIn& in, T&& value) {
  if (in.bad) return std::nullopt;
  return std::move(value);
}

}  // namespace

TEcho EchoOf(const TPublicKey& memberPublic) {
  TEcho e{};
  std::copy_n(memberPublic.begin(), e.size(), e.begin());
  return e;
}

// These three kinds are exchanged while a joiner has no shared key yet. Any other number, an
// unknown kind included, counts as carrying a MAC.
bool SessionKindHasMac(int32_t kind) {
  return kind != SessionHello && kind != SessionRefuse && kind != SessionChallenge;
}

std::vector<uint8_t> EncodeSessionHeader(int32_t kind, uint32_t session) { return TOut(kind, session).b; }

std::vector<uint8_t> EncodeHello(const THello& m) {
  // Session 0, since the joiner has not been given one yet.
  TOut o(SessionHello, 0);
  o.U32(m.Version);
  o.Bytes(m.Digest);
  o.Bytes(m.Public);
  o.Bytes(m.Cookie);
  return o.b;
}

std::vector<uint8_t> EncodeRefuse(const TRefuse& m) {
  TOut o(SessionRefuse, 0);
  o.U32(m.Reason);
  o.Bytes(m.Echo);
  return o.b;
}

std::vector<uint8_t> EncodeChallenge(uint32_t session, const TChallenge& m) {
  TOut o(SessionChallenge, session);
  o.Bytes(m.Cookie);
  o.Bytes(m.Echo);
  o.Bytes(m.HostPublic);
  return o.b;
}

std::vector<uint8_t> EncodeChunk(uint32_t session, const TChunk& m) {
  TOut o(SessionChunk, session);
  o.U32(m.WorldNumber);
  o.I32(m.WorldTurn);
  o.U32(m.WorldSize);
  o.U16(m.Index);
  o.U16(m.Count);
  o.Bytes(m.Bytes);
  return o.b;
}

// Must match what EncodeTurns writes for a turn: one count byte, then each command's header and 4
// bytes a unit. An empty turn is 1 byte; a single command with 3 units makes it 1 +
// CommandHeaderSize + 12.
size_t EncodedTurnSize(const std::vector<TCommand>& turn) {
  size_t n = 1;
  for (const TCommand& c : turn) n += CommandHeaderSize + 4 * std::min(c.Units.size(), MaxCommandUnits);
  return n;
}

std::vector<uint8_t> EncodeTurns(uint32_t session, const TTurns& m) {
  TOut o(SessionTurns, session);
  o.U32(m.CommandsTaken);
  o.I32(m.FirstTurn);
  o.U16(static_cast<uint32_t>(m.Turns.size()));
  // Fills the header to its 12 bytes after the session header; DecodeTurns reads these two bytes
  // and ignores them.
  o.U16(0);
  for (const std::vector<TCommand>& turn : m.Turns) {
    o.U8(static_cast<uint32_t>(turn.size()));
    for (const TCommand& c : turn) o.Bytes(EncodeCommand(c));
  }
  return o.b;
}

std::vector<uint8_t> EncodeAck(uint32_t session, const TAck& m) {
  TOut o(SessionAck, session);
  o.I32(m.Held);
  o.I32(m.Ran);
  o.U32(m.WorldNumber);
  // One bit a chunk, rounded up to whole bytes, lowest bit first: 10 chunks take 2 bytes, and
  // chunk 9 is bit 1 of byte 1.
  const size_t bitmapBytes = (m.Chunks.size() + 7) / 8;
  o.U16(static_cast<uint32_t>(m.Chunks.size()));
  o.U16(static_cast<uint32_t>(bitmapBytes));
  std::vector<uint8_t> bitmap(bitmapBytes, 0);
  for (size_t i = 0; i < m.Chunks.size(); ++i)
    if (m.Chunks[i]) bitmap[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
  o.Bytes(bitmap);
  return o.b;
}

std::vector<uint8_t> EncodeCommandBatch(uint32_t session, const TCommandBatch& m) {
  TOut o(SessionCommands, session);
  o.U32(m.FirstSequence);
  o.U8(static_cast<uint32_t>(m.Commands.size()));
  // Three zero bytes after the one-byte count, skipped by DecodeCommandBatch.
  o.Put(0, 3);
  for (const TCommand& c : m.Commands) o.Bytes(EncodeCommand(c));
  return o.b;
}

std::vector<uint8_t> EncodeHashReport(uint32_t session, const THashReport& m) {
  TOut o(SessionHash, session);
  o.I32(m.Turn);
  o.Put(m.Hash, 8);
  return o.b;
}

std::vector<uint8_t> EncodeDivergence(uint32_t session, const TDivergence& m) {
  TOut o(SessionDiverged, session);
  o.I32(m.Turn);
  o.I32(m.Player);
  return o.b;
}

std::vector<uint8_t> EncodeDropped(uint32_t session, const TDropped& m) {
  TOut o(SessionDropped, session);
  o.I32(m.Player);
  o.U32(m.Reason);
  return o.b;
}

std::optional<TSessionHeader> DecodeSessionHeader(std::span<const uint8_t> d) {
  TIn in{d, 0};
  TSessionHeader h;
  h.Kind = in.I32();
  h.Session = in.U32();
  return Done(in, std::move(h));
}

std::optional<THello> DecodeHello(std::span<const uint8_t> d) {
  TIn in{d};
  THello m;
  m.Version = in.U32();
  in.Into(m.Digest);
  in.Into(m.Public);
  in.Into(m.Cookie);
  return Done(in, std::move(m));
}

std::optional<TRefuse> DecodeRefuse(std::span<const uint8_t> d) {
  TIn in{d};
  TRefuse m;
  m.Reason = in.U32();
  in.Into(m.Echo);
  return Done(in, std::move(m));
}

std::optional<TChallenge> DecodeChallenge(std::span<const uint8_t> d) {
  TIn in{d};
  TChallenge m;
  in.Into(m.Cookie);
  in.Into(m.Echo);
  in.Into(m.HostPublic);
  return Done(in, std::move(m));
}

std::optional<TChunk> DecodeChunk(std::span<const uint8_t> d) {
  TIn in{d};
  TChunk m;
  m.WorldNumber = in.U32();
  m.WorldTurn = in.I32();
  m.WorldSize = in.U32();
  m.Index = static_cast<uint16_t>(in.U16());
  m.Count = static_cast<uint16_t>(in.U16());
  // The chunks cut the world in ChunkBytes pieces, the last one shorter.
  const size_t expected = (size_t{m.WorldSize} + ChunkBytes - 1) / ChunkBytes;
  // Count must be what WorldSize implies: a world of 2 * ChunkBytes + 5 bytes needs 3 chunks, and
  // an empty world gives 0 and is refused. This also keeps the subtraction for the last chunk from
  // going below zero.
  if (in.bad || m.Count == 0 || m.Count != expected || m.Index >= m.Count) return std::nullopt;
  const size_t want = m.Index + 1u == m.Count ? m.WorldSize - size_t{m.Index} * ChunkBytes : ChunkBytes;
  // Exactly the piece's length must remain, so the datagram has to come without its MAC. In the
  // example above, chunks 0 and 1 carry ChunkBytes each and chunk 2 carries 5.
  if (in.Left() != want) return std::nullopt;
  const auto bytes = in.Take(want);
  m.Bytes.assign(bytes.begin(), bytes.end());
  return Done(in, std::move(m));
}

std::optional<TTurns> DecodeTurns(std::span<const uint8_t> d) {
  TIn in{d};
  TTurns m;
  m.CommandsTaken = in.U32();
  m.FirstTurn = in.I32();
  const uint32_t count = in.U16();
  in.U16();
  // Every turn takes at least its count byte.
  if (in.bad || count > in.Left()) return std::nullopt;
  // Safe to size from a received number only after the check above, which bounds it by the bytes
  // that really arrived.
  m.Turns.resize(count);
  for (std::vector<TCommand>& turn : m.Turns) {
    const uint32_t n = in.U8();
    // Stops at the first bad command. The outer loop still visits the remaining turns, but U8 then
    // gives 0 and they stay empty until Done refuses the whole message.
    for (uint32_t c = 0; c < n && !in.bad; ++c) turn.push_back(in.Command());
  }
  return Done(in, std::move(m));
}

std::optional<TAck> DecodeAck(std::span<const uint8_t> d) {
  TIn in{d};
  TAck m;
  m.Held = in.I32();
  m.Ran = in.I32();
  m.WorldNumber = in.U32();
  const uint32_t chunks = in.U16(), bitmapBytes = in.U16();
  // The two counts must agree, since the loop below indexes the bitmap by chunk number; Take then
  // proves the bytes are there before Chunks is sized.
  if (in.bad || bitmapBytes != (chunks + 7) / 8) return std::nullopt;
  const auto bitmap = in.Take(bitmapBytes);
  if (in.bad) return std::nullopt;
  m.Chunks.resize(chunks);
  for (uint32_t i = 0; i < chunks; ++i) m.Chunks[i] = bitmap[i / 8] & (1u << (i % 8));
  return Done(in, std::move(m));
}

std::optional<TCommandBatch> DecodeCommandBatch(std::span<const uint8_t> d) {
  TIn in{d};
  TCommandBatch m;
  m.FirstSequence = in.U32();
  const uint32_t count = in.U8();
  in.Get(3);
  // The list grows as commands decode instead of being sized from the count, so a count larger
  // than the datagram holds just ends the loop with the cursor bad.
  for (uint32_t c = 0; c < count && !in.bad; ++c) m.Commands.push_back(in.Command());
  return Done(in, std::move(m));
}

std::optional<THashReport> DecodeHashReport(std::span<const uint8_t> d) {
  TIn in{d};
  THashReport m;
  m.Turn = in.I32();
  m.Hash = in.Get(8);
  return Done(in, std::move(m));
}

std::optional<TDivergence> DecodeDivergence(std::span<const uint8_t> d) {
  TIn in{d};
  TDivergence m;
  m.Turn = in.I32();
  m.Player = in.I32();
  return Done(in, std::move(m));
}

std::optional<TDropped> DecodeDropped(std::span<const uint8_t> d) {
  TIn in{d};
  TDropped m;
  m.Player = in.I32();
  m.Reason = in.U32();
  return Done(in, std::move(m));
}
