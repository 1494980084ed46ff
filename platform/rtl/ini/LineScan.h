// Private to the INI document: splitting a buffer into lines. Each routine has a vector path
// (SSE2, 16 or 64 bytes at a time) and a portable one that takes a byte at a time; the document
// uses the vector path where the target has SSE2, unless the build defines
// LUMARO_INI_PORTABLE_SCAN, which makes it take the portable path over whole files. Both paths
// give the same answers for every buffer.
#pragma once

#include "CaseFold.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#define LUMARO_INI_HAS_SSE2 1
#else
#define LUMARO_INI_HAS_SSE2 0
#endif

namespace Inifiles::Detail {

inline constexpr bool HasVectorScan = LUMARO_INI_HAS_SSE2 != 0;
#ifdef LUMARO_INI_PORTABLE_SCAN
inline constexpr bool UseVectorScan = false;
#else
inline constexpr bool UseVectorScan = HasVectorScan;
#endif

// Where a line ends (its first CR or LF, or the end of the buffer) and its first '=' (or its end
// when it holds none).
struct TLineScan {
  std::size_t End;
  std::size_t Equals;
  friend bool operator==(const TLineScan&, const TLineScan&) = default;
};

// Splits a buffer into lines 64 bytes at a time: one pass of compares gives a bit for each CR or
// LF and for each '=', and each line then costs a few bit operations. The buffer must outlive it.
template <bool Vector>
class TBasicLineScanner {
 public:
  TBasicLineScanner(const char* data, std::size_t size) noexcept : FData(data), FSize(size) { Load(0); }

  // The line starting at `from` (below the size); calls come with ascending line starts.
  [[gnu::always_inline]] TLineScan Scan(std::size_t from) noexcept {
    constexpr std::size_t None = static_cast<std::size_t>(-1);
    while (from >= FBlock + 64) Load(FBlock + 64);
    std::size_t equals = None;
    std::uint64_t after = ~0ull << (from - FBlock);  // the bits of the bytes from `from` on
    for (;;) {
      const std::uint64_t ends = FEnds & after;
      if (equals == None) {
        std::uint64_t equalSigns = FEquals & after;
        if (ends) equalSigns &= (ends & (0 - ends)) - 1;  // those before the line end only
        if (equalSigns) equals = FBlock + static_cast<std::size_t>(std::countr_zero(equalSigns));
      }
      if (ends) {
        const std::size_t end = FBlock + static_cast<std::size_t>(std::countr_zero(ends));
        return {end, equals == None ? end : equals};
      }
      if (FBlock + 64 >= FSize) return {FSize, equals == None ? FSize : equals};
      Load(FBlock + 64);
      after = ~0ull;
    }
  }

 private:
  [[gnu::always_inline]] void Load(std::size_t block) noexcept {
    FBlock = block;
    FEnds = FEquals = 0;
#if LUMARO_INI_HAS_SSE2
    if constexpr (Vector) {
      if (block + 64 <= FSize) {
        const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), eq = _mm_set1_epi8('=');
        for (int i = 0; i < 4; ++i) {
          const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(FData + block + 16 * i));
          const auto ends = static_cast<std::uint16_t>(
              _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
          const auto equalSigns = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, eq)));
          FEnds |= static_cast<std::uint64_t>(ends) << (16 * i);
          FEquals |= static_cast<std::uint64_t>(equalSigns) << (16 * i);
        }
        return;
      }
    }
#endif
    const std::size_t n = FSize - block < 64 ? FSize - block : 64;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = FData[block + i];
      if (c == '\r' || c == '\n') FEnds |= 1ull << i;
      if (c == '=') FEquals |= 1ull << i;
    }
  }

  const char* FData;
  std::size_t FSize;
  std::size_t FBlock = 0;     // the bytes [FBlock, FBlock + 64) are in the masks
  std::uint64_t FEnds = 0;    // bit i: byte FBlock + i is CR or LF
  std::uint64_t FEquals = 0;  // bit i: byte FBlock + i is '='
};

using TLineScanner = TBasicLineScanner<UseVectorScan>;

// Where the line after one that ends at `end` of data[0, size) starts: past its CR LF, CR or LF.
[[gnu::always_inline]] inline std::size_t NextLineStart(const char* data, std::size_t size, std::size_t end) noexcept {
  return (end + 1 < size && data[end] == '\r' && data[end + 1] == '\n') ? end + 2 : end + 1;
}

// The LF bytes of data[0, size), to size the line table before reading.
template <bool Vector = UseVectorScan>
std::size_t CountLineFeeds(const char* data, std::size_t size) noexcept {
  std::size_t count = 0, i = 0;
#if LUMARO_INI_HAS_SSE2
  if constexpr (Vector) {
    const __m128i lf = _mm_set1_epi8('\n');
    auto block = [&](std::size_t at) {
      return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)), lf);
    };
    while (i + 64 <= size) {
      // Byte counters subtract the compare masks (-1 per LF), four per round for at most 63
      // rounds (252 at most, no overflow), then are summed.
      __m128i counters = _mm_setzero_si128();
      for (int rounds = 0; rounds < 63 && i + 64 <= size; ++rounds, i += 64)
        counters = _mm_sub_epi8(_mm_sub_epi8(counters, _mm_add_epi8(block(i), block(i + 16))),
                                _mm_add_epi8(block(i + 32), block(i + 48)));
      const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
      count += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
               static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
  }
#endif
  for (; i < size; ++i) count += data[i] == '\n';
  return count;
}

// The position of the first '=' of text[from, size), or npos. Keys are short, so the first
// sixteen bytes usually hold it.
template <bool Vector = UseVectorScan>
[[gnu::always_inline]] inline std::size_t FindEqualsSign(std::string_view text, std::size_t from) noexcept {
#if LUMARO_INI_HAS_SSE2
  if constexpr (Vector) {
    const __m128i eq = _mm_set1_epi8('=');
    for (; from + 16 <= text.size(); from += 16) {
      const unsigned found = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from)), eq)));
      if (found) return from + static_cast<std::size_t>(std::countr_zero(found));
    }
  }
#endif
  for (; from < text.size(); ++from)
    if (text[from] == '=') return from;
  return std::string_view::npos;
}

// Does the word `w` hold a byte `c`? (The borrow of a lower zero byte can mark a higher one too,
// but only when there is a zero byte: the answer stays exact.)
[[gnu::always_inline]] inline bool WordHasByte(std::uint64_t w, unsigned char c) noexcept {
  constexpr std::uint64_t Ones = 0x0101010101010101ull;
  const std::uint64_t x = w ^ (Ones * c);
  return ((x - Ones) & ~x & (Ones * 0x80)) != 0;
}

// Does `text` hold a CR or an LF? Values and names are short: sixteen bytes at a time, the last
// sixteen overlapping the ones before; below sixteen, two words that overlap.
template <bool Vector = UseVectorScan>
[[gnu::always_inline]] inline bool HasLineBreak(std::string_view text) noexcept {
  std::size_t i = 0;
#if LUMARO_INI_HAS_SSE2
  if constexpr (Vector) {
    if (text.size() < 16 && text.size() >= 4) {
      const char* const p = text.data();
      const std::size_t n = text.size();
      constexpr std::uint64_t HighBlanks = 0x2020202000000000ull;  // blanks never match
      const std::uint64_t a = n >= 8 ? Load64(p) : Load32(p) | HighBlanks;
      const std::uint64_t b = n >= 8 ? Load64(p + n - 8) : Load32(p + n - 4) | HighBlanks;
      return WordHasByte(a, '\r') || WordHasByte(a, '\n') || WordHasByte(b, '\r') || WordHasByte(b, '\n');
    }
    if (text.size() >= 16) {
      const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
      auto any = [&](std::size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))) != 0;
      };
      for (; i + 16 < text.size(); i += 16)
        if (any(i)) return true;
      return any(text.size() - 16);
    }
  }
#endif
  for (; i < text.size(); ++i)
    if (text[i] == '\r' || text[i] == '\n') return true;
  return false;
}

}  // namespace Inifiles::Detail
