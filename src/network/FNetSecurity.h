// Network layer: the socket, the client table and the protocol over them.
// What keeps a shared game safe from the network: random numbers, the key
// exchange that gives each member a key of its own, the keyed MAC every
// datagram between a host and its member carries, the cookies that prove a
// joiner's address, and the guard that mutes a source flooding this copy.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

// ---- Random numbers ----------------------------------------------------------

// Bytes from the system's random source (getrandom); never a guessable seed.
void RandomBytes(std::span<uint8_t> out);
uint32_t RandomU32();

// ---- Keys --------------------------------------------------------------------

using TKey = std::array<uint8_t, 32>;
using TPublicKey = std::array<uint8_t, 32>;

// An X25519 key pair, new for every join (member) or every run (host).
struct TKeyPair {
  TKey Private{};
  TPublicKey Public{};
};
TKeyPair NewKeyPair();

// The key a host and one member share: both ends compute it from their own
// private key and the other's public key (X25519), hashed with both public
// keys, the host's first. Nothing secret travels. Nothing for a public key
// of small order (the shared point all zeros: a key anyone could compute).
std::optional<TKey> SharedKey(const TKey& ownPrivate, const TPublicKey& other, const TPublicKey& hostPublic,
                              const TPublicKey& memberPublic);

// ---- MACs --------------------------------------------------------------------

// HMAC-SHA256 over a datagram's bytes, cut to its first 8 bytes, appended.
inline constexpr size_t MacSize = 8;
void AppendMac(std::vector<uint8_t>& datagram, const TKey& key);
// The datagram without its MAC when the MAC is the key's (compared in
// constant time); nothing otherwise, or when it is too short to carry one.
std::optional<std::span<const uint8_t>> CheckMac(std::span<const uint8_t> datagram, const TKey& key);

// ---- Cookies -----------------------------------------------------------------

// What a host answers an unproved Hello with, and what the joiner must echo
// from the same address: a keyed hash of the address, the joiner's public
// key and the time slot, so the host keeps nothing for a joiner until it has
// proved it receives there. A cookie is good in its slot and the next.
using TCookie = std::array<uint8_t, 8>;
inline constexpr int64_t CookieSlotMs = 20000;
TCookie MakeCookie(const TKey& secret, uint32_t address, const TPublicKey& joiner, int64_t slot);
bool CheckCookie(const TKey& secret, uint32_t address, const TPublicKey& joiner, int64_t now, const TCookie& cookie);

// ---- Flood guard -------------------------------------------------------------

// Every source address has a budget of datagrams (a token bucket): one that
// goes over it is muted for a while, its datagrams dropped before they are
// read. The nine basic kinds, which carry no MAC and can each cost a relay to
// every client, have a smaller budget of their own, whose excess is dropped
// without muting. Sources this copy trusts (its host, its members: their
// datagrams are checked by their MACs) are never muted, so a flood forged
// with their address cannot cut them off.
struct TSourceState {
  double Tokens = 0, BasicTokens = 0;
  int64_t Last = 0;         // ms of the last refill
  int64_t MutedUntil = -1;  // ms; -1 not muted
};
struct TFloodGuard {
  std::unordered_map<uint32_t, TSourceState> Sources;  // at most MaxSources
  uint64_t Dropped = 0;                                // datagrams dropped, for tests and benchmarks
  uint64_t Mutes = 0;                                  // times a source was muted
};
inline constexpr double FloodRate = 400;    // datagrams a second a source may send
inline constexpr double FloodBurst = 800;   // ... and at once
inline constexpr double BasicRate = 20;     // of the nine kinds, a second
inline constexpr double BasicBurst = 40;    // ... and at once
inline constexpr int64_t MuteMs = 10000;    // how long a flooding source is muted
inline constexpr size_t MaxSources = 4096;  // sources the guard follows at once

// Counts one datagram of source at now (ms). False: drop it (muted, or just
// muted now; mutedNow tells the caller to say so once).
bool AdmitDatagram(TFloodGuard& guard, uint32_t source, int64_t now, bool trusted, bool& mutedNow);
// Counts one datagram of the nine kinds (after AdmitDatagram); false: drop it.
bool AdmitBasicDatagram(TFloodGuard& guard, uint32_t source, int64_t now);
