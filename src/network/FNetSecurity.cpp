// Network layer: the socket, the client table and the protocol over them.
// Random numbers, key exchange, MACs, cookies and the flood guard, over
// nettle (HMAC-SHA256, SHA-256) and hogweed (X25519).
#include "network/FNetSecurity.h"

#include <nettle/curve25519.h>  // Required for: curve25519_mul_g(), curve25519_mul()
#include <nettle/hmac.h>
#include <nettle/memops.h>  // Required for: memeql_sec()
#include <nettle/sha2.h>
#include <sys/random.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

// Supplies the randomness, keys, MACs, cookies and rate limits the protocol rests on. Random bytes
// make the private keys; SharedKey turns a key pair and the peer's public key into the key for
// AppendMac and CheckMac, and cookies use the same keyed hash under a secret of the caller's. The
// flood guard is separate: both Admit functions refill a source's two budgets through Source, then
// spend from one. All state lives in what the caller passes in.
void RandomBytes(std::span<uint8_t> out) {
  size_t got = 0;
  while (got < out.size()) {
    // May return fewer bytes than asked, so the loop asks again for the rest only.
    const ssize_t n = getrandom(out.data() + got, out.size() - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
      continue;
    }
    // No getrandom (an old kernel): the same source through its device.
    FILE* f = std::fopen("/dev/urandom", "rb");
    const size_t r = f ? std::fread(out.data() + got, 1, out.size() - got, f) : 0;
    if (f) std::fclose(f);
    // Better to stop than to go on with bytes that were never filled in.
    if (r == 0) throw std::runtime_error("No random source");
    got += r;
  }
}

uint32_t RandomU32() {
  std::array<uint8_t, 4> b{};
  RandomBytes(b);
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

TKeyPair NewKeyPair() {
  TKeyPair k;
  RandomBytes(k.Private);
  curve25519_mul_g(k.Public.data(), k.Private.data());
  return k;
}

// Both ends must pass hostPublic and memberPublic in the same order, or their hashes, and so their
// keys, differ.
std::optional<TKey> SharedKey(const TKey& ownPrivate, const TPublicKey& other, const TPublicKey& hostPublic,
                              const TPublicKey& memberPublic) {
  std::array<uint8_t, CURVE25519_SIZE> point{};
  curve25519_mul(point.data(), ownPrivate.data(), other.data());
  if (std::all_of(point.begin(), point.end(), [](uint8_t b) { return b == 0; })) return std::nullopt;
  sha256_ctx ctx;
  sha256_init(&ctx);
  static constexpr char Label[] = "zabu shared game key";
  // The label's 20 characters without the closing zero. Changing it, or the order of the updates,
  // changes every key, so both ends must hash alike.
  sha256_update(&ctx, sizeof Label - 1, reinterpret_cast<const uint8_t*>(Label));
  sha256_update(&ctx, point.size(), point.data());
  sha256_update(&ctx, hostPublic.size(), hostPublic.data());
  sha256_update(&ctx, memberPublic.size(), memberPublic.data());
  TKey key{};
  sha256_digest(&ctx, key.size(), key.data());
  return key;
}

namespace {
std::array<uint8_t, MacSize> Mac(std::span<const uint8_t> bytes, const TKey& key) {
  hmac_sha256_ctx ctx;
  hmac_sha256_set_key(&ctx, key.size(), key.data());
  hmac_sha256_update(&ctx, bytes.size(), bytes.data());
  std::array<uint8_t, MacSize> mac{};
  // The digest call writes just the length it is given, which is what cuts the 32-byte hash to
  // MacSize.
  hmac_sha256_digest(&ctx, mac.size(), mac.data());
  return mac;
}
}  // namespace

// Covers all the bytes present at the call, so it must come last, once the datagram is fully
// encoded.
void AppendMac(std::vector<uint8_t>& datagram, const TKey& key) {
  const auto mac = Mac(datagram, key);
  datagram.insert(datagram.end(), mac.begin(), mac.end());
}

// The body returned is a view into the caller's datagram. One of exactly MacSize bytes has an
// empty body, which is still checked.
std::optional<std::span<const uint8_t>> CheckMac(std::span<const uint8_t> datagram, const TKey& key) {
  if (datagram.size() < MacSize) return std::nullopt;
  const auto body = datagram.first(datagram.size() - MacSize);
  const auto mac = Mac(body, key);
  if (!memeql_sec(mac.data(), datagram.data() + body.size(), MacSize)) return std::nullopt;
  return body;
}

TCookie MakeCookie(const TKey& secret, uint32_t address, const TPublicKey& joiner, int64_t slot) {
  // Fixed layout: address in bytes 0 to 3, public key in 4 to 35, slot in 36 to 43.
  std::array<uint8_t, 4 + 32 + 8> in{};
  for (int i = 0; i < 4; ++i) in[static_cast<size_t>(i)] = static_cast<uint8_t>(address >> (8 * i));
  std::copy(joiner.begin(), joiner.end(), in.begin() + 4);
  for (int i = 0; i < 8; ++i)
    in[36 + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint64_t>(slot) >> (8 * i));
  const auto mac = Mac(in, secret);
  TCookie c{};
  std::copy(mac.begin(), mac.end(), c.begin());
  return c;
}

bool CheckCookie(const TKey& secret, uint32_t address, const TPublicKey& joiner, int64_t now, const TCookie& cookie) {
  const int64_t slot = now / CookieSlotMs;
  // At now = 45000 the slot is 2, so cookies of slots 2 and 1 pass. One made at 20000 is good
  // until 59999, one made at 39999 also, so a cookie lasts from about 20 to 40 seconds.
  for (int64_t s : {slot, slot - 1}) {
    const TCookie good = MakeCookie(secret, address, joiner, s);
    if (memeql_sec(good.data(), cookie.data(), cookie.size())) return true;
  }
  return false;
}

namespace {
// Room for a new source: forget those quiet for a while and not muted; when
// that frees nothing, the one heard from longest ago.
void MakeRoom(TFloodGuard& guard, int64_t now) {
  if (guard.Sources.size() < MaxSources) return;
  std::erase_if(guard.Sources,
                [now](const auto& s) { return s.second.MutedUntil <= now && now - s.second.Last > 2000; });
  if (guard.Sources.size() < MaxSources) return;
  auto oldest = std::min_element(guard.Sources.begin(), guard.Sources.end(),
                                 [](const auto& a, const auto& b) { return a.second.Last < b.second.Last; });
  guard.Sources.erase(oldest);
}

// Finds or creates the source's entry and brings both budgets up to now. Room is made before
// inserting, so the new entry cannot be the one evicted.
TSourceState& Source(TFloodGuard& guard, uint32_t source, int64_t now) {
  auto it = guard.Sources.find(source);
  if (it == guard.Sources.end()) {
    MakeRoom(guard, now);
    it =
        guard.Sources.emplace(source, TSourceState{.Tokens = FloodBurst, .BasicTokens = BasicBurst, .Last = now}).first;
  }
  TSourceState& s = it->second;
  // A clock that steps back counts as no time passed, not as a negative refill. After 100 ms a
  // source regains 40 tokens and 2 basic ones, up to the burst limits.
  const double seconds = static_cast<double>(std::max<int64_t>(now - s.Last, 0)) / 1000.0;
  s.Tokens = std::min(FloodBurst, s.Tokens + seconds * FloodRate);
  s.BasicTokens = std::min(BasicBurst, s.BasicTokens + seconds * BasicRate);
  s.Last = now;
  return s;
}
}  // namespace

bool AdmitDatagram(TFloodGuard& guard, uint32_t source, int64_t now, bool trusted, bool& mutedNow) {
  mutedNow = false;
  // Trusted sources return before Source is called, so they take no entry in the table and spend
  // no tokens.
  if (trusted) return true;
  TSourceState& s = Source(guard, source, now);
  if (s.MutedUntil > now) {
    ++guard.Dropped;
    return false;
  }
  // A new source can send 800 datagrams at one instant; the 801st finds no token and starts the
  // mute. Muted at 5000, it is heard again at 15000. mutedNow is set for this datagram alone, and
  // later drops do not lengthen the mute.
  if (s.Tokens < 1) {
    s.MutedUntil = now + MuteMs;
    s.Tokens = FloodBurst;  // a fresh budget once the mute ends
    ++guard.Mutes;
    ++guard.Dropped;
    mutedNow = true;
    return false;
  }
  s.Tokens -= 1;
  return true;
}

bool AdmitBasicDatagram(TFloodGuard& guard, uint32_t source, int64_t now) {
  // When AdmitDatagram ran at the same now, no time has passed and this refills nothing more; only
  // the basic budget is spent here.
  TSourceState& s = Source(guard, source, now);
  if (s.BasicTokens < 1) {
    ++guard.Dropped;
    return false;
  }
  s.BasicTokens -= 1;
  return true;
}
