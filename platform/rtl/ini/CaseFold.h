// Private to the INI document: names hashed and compared ignoring ASCII case, eight bytes at a
// time. The 1096 look-ups of a translation file and the index of every key line are most of the
// work of reading one, so these take whole words instead of lowering bytes one by one.
#pragma once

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
  const char* const p = a.data();
  const char* const q = b.data();
  if (n < 8) return WordsEqualIgnoringCase(LoadShort(p, n), LoadShort(q, n));
  auto same = [&](std::size_t at) { return WordsEqualIgnoringCase(Load64(p + at), Load64(q + at)); };
  // Up to 32 bytes (nearly every name) as two or four words, the last ones overlapping the first.
  if (n <= 16) return same(0) && same(n - 8);
  if (n <= 32) return same(0) && same(8) && same(n - 16) && same(n - 8);
  for (std::size_t i = 0; i + 8 < n; i += 8)
    if (!same(i)) return false;
  return same(n - 8);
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
