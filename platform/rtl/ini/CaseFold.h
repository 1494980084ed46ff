// Private to the INI document: names hashed and compared ignoring ASCII case, eight bytes at a
// time. The 1096 look-ups of a translation file and the index of every key line are most of the
// work of reading one, so these take whole words instead of lowering bytes one by one.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace Inifiles::Detail {

[[gnu::always_inline]] inline std::uint64_t Load64(const char* p) noexcept {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

inline std::uint64_t Load32(const char* p) noexcept {
  std::uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The bytes of a name shorter than eight as one word: the same name always gives the same word,
// and names of one length give equal words only when their bytes are equal.
[[gnu::always_inline]] inline std::uint64_t LoadShort(const char* p, std::size_t n) noexcept {
  if (n >= 4) return Load32(p) | (Load32(p + n - 4) << 32);
  if (n == 0) return 0;
  return static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) |
         static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
         static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
}

// `x` with the ASCII capitals of its bytes made small.
inline std::uint64_t FoldWord(std::uint64_t x) noexcept {
  constexpr std::uint64_t Ones = 0x0101010101010101ull;
  const std::uint64_t ascii = ~x & (Ones * 0x80);
  const std::uint64_t low = x & (Ones * 0x7F);
  const std::uint64_t atLeastA = low + Ones * (0x80 - 'A');  // high bit set where low >= 'A'
  const std::uint64_t aboveZ = low + Ones * (0x7F - 'Z');    // high bit set where low > 'Z'
  return x | ((ascii & atLeastA & ~aboveZ) >> 2);
}

// Equal for names equal ignoring ASCII case: such names differ at most in bit 5 (0x20) of their
// letters, which the hash sets in every byte. Names of up to 32 bytes (most) take no loop.
[[gnu::always_inline]] inline std::size_t CaseFoldHash(std::string_view s,
                                                       std::uint64_t seed = 0x243F6A8885A308D3ull) noexcept {
  constexpr std::uint64_t CaseBits = 0x2020202020202020ull;
  std::uint64_t h = seed ^ (s.size() * 0x9E3779B97F4A7C15ull);
  auto mix = [&h](std::uint64_t w) { h = (h ^ (w | CaseBits)) * 0xBF58476D1CE4E5B9ull; };  // MixHash finishes
  const char* p = s.data();
  const std::size_t n = s.size();
  if (n < 8) {
    mix(LoadShort(p, n));
  } else if (n <= 16) {
    mix(Load64(p));
    mix(Load64(p + n - 8));  // overlaps the word before it when n < 16
  } else {
    std::size_t i = 0;
    for (; i + 16 < n; i += 16) {
      mix(Load64(p + i));
      mix(Load64(p + i + 8));
    }
    mix(Load64(p + n - 16));
    mix(Load64(p + n - 8));
  }
  return static_cast<std::size_t>(h);
}

[[gnu::always_inline]] inline bool WordsEqualIgnoringCase(std::uint64_t a, std::uint64_t b) noexcept {
  return a == b || FoldWord(a) == FoldWord(b);
}

[[gnu::always_inline]] inline bool CaseFoldEqual(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n < 8) return WordsEqualIgnoringCase(LoadShort(a.data(), n), LoadShort(b.data(), n));
  for (std::size_t i = 0; i + 8 < n; i += 8)
    if (!WordsEqualIgnoringCase(Load64(a.data() + i), Load64(b.data() + i))) return false;
  return WordsEqualIgnoringCase(Load64(a.data() + n - 8), Load64(b.data() + n - 8));
}

// A digest equal for names equal ignoring ASCII case, like CaseFoldHash but from two independent
// multiply chains: the look-ups that follow a file's order take one for each key.
[[gnu::always_inline]] inline std::uint64_t CaseFoldDigest(std::string_view s) noexcept {
  constexpr std::uint64_t CaseBits = 0x2020202020202020ull;
  const char* p = s.data();
  const std::size_t n = s.size();
  std::uint64_t a = 0x9E3779B97F4A7C15ull ^ n, b = 0xC2B2AE3D27D4EB4Full;
  if (n < 8) {
    a ^= LoadShort(p, n) | CaseBits;
  } else {
    for (std::size_t i = 0; i + 16 < n; i += 16) {
      a = (a ^ (Load64(p + i) | CaseBits)) * 0xBF58476D1CE4E5B9ull;
      b = (b ^ (Load64(p + i + 8) | CaseBits)) * 0x94D049BB133111EBull;
    }
    a ^= Load64(p + (n >= 16 ? n - 16 : 0)) | CaseBits;
    b ^= Load64(p + n - 8) | CaseBits;
  }
  std::uint64_t x = a * 0xFF51AFD7ED558CCDull ^ std::rotl(b * 0xC4CEB9FE1A85EC53ull, 32);
  x = (x ^ (x >> 32)) * 0xD6E8FEB86659FD93ull;
  return x ^ (x >> 32);
}

// Spreads the bits of a hash over the low ones that pick a slot.
[[gnu::always_inline]] inline std::size_t MixHash(std::uint64_t h) noexcept {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return static_cast<std::size_t>(h);
}

[[gnu::always_inline]] inline std::size_t SectionHash(std::string_view name) noexcept {
  return MixHash(CaseFoldHash(name));
}

[[gnu::always_inline]] inline std::size_t KeyHash(std::string_view name) noexcept {
  return MixHash(CaseFoldHash(name, 0x13198A2E03707344ull));
}

}  // namespace Inifiles::Detail
