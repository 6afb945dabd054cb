// Eight bytes at a time: tests on a word of bytes that the text coders use to pass over runs of
// plain ASCII in one step.
#ifndef DIARYGEN_TEXT_BYTE_WORDS_H_
#define DIARYGEN_TEXT_BYTE_WORDS_H_

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace diarygen {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// The eight bytes at p as one word, p of any alignment.
inline std::uint64_t load_word(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// True when every byte of word is below 0x80.
inline bool all_ascii(std::uint64_t word) { return (word & kHighBits) == 0; }

// True when some byte of word equals byte.
inline bool has_byte(std::uint64_t word, unsigned char byte) {
  const std::uint64_t v = word ^ (kOnes * byte);
  return ((v - kOnes) & ~v & kHighBits) != 0;
}

// When each of the eight wide characters at p is from U+0000 to U+007F, sets bytes to their
// eight bytes as one word (the first character's byte at the lowest address) and gives true.
inline bool ascii_wide_bytes(const wchar_t* p, std::uint64_t& bytes) {
  static_assert(sizeof(wchar_t) == 4, "wide characters of 32 bits");
#if defined(__SSE2__)
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
  const __m128i above = _mm_and_si128(_mm_or_si128(low, high), _mm_set1_epi32(~0x7F));
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(above, _mm_setzero_si128())) != 0xFFFF) return false;
  // Values below 0x80 pass both saturating packs unchanged.
  const __m128i halves = _mm_packs_epi32(low, high);
  const __m128i packed = _mm_packus_epi16(halves, halves);
  bytes = static_cast<std::uint64_t>(_mm_cvtsi128_si64(packed));
  return true;
#else
  unsigned char narrow[8];
  for (int k = 0; k < 8; ++k) {
    const auto value = static_cast<std::uint32_t>(p[k]);
    if (value >= 0x80) return false;
    narrow[k] = static_cast<unsigned char>(value);
  }
  bytes = load_word(narrow);
  return true;
#endif
}

}  // namespace diarygen

#endif  // DIARYGEN_TEXT_BYTE_WORDS_H_
