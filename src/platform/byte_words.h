// Eight bytes at a time: tests on a word of bytes that the text coders use to pass over runs of
// plain ASCII in one step.
#ifndef DIARYGEN_PLATFORM_BYTE_WORDS_H_
#define DIARYGEN_PLATFORM_BYTE_WORDS_H_

#include <cstdint>
#include <cstring>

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

// The same for wide characters, eight at a time as four words of two.
constexpr std::uint64_t kWideOnes = 0x0000000100000001ull;
constexpr std::uint64_t kWideHighBits = 0x8000000080000000ull;

// True when each of the eight wide characters at p is from U+0000 to U+007F.
inline bool all_ascii_wide(const wchar_t* p) {
  static_assert(sizeof(wchar_t) == 4, "wide characters of 32 bits");
  std::uint64_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    std::uint64_t word;
    std::memcpy(&word, p + 2 * k, sizeof word);
    bits |= word;
  }
  return (bits & 0xFFFFFF80FFFFFF80ull) == 0;
}

// True when one of the eight wide characters at p is c.
inline bool has_wide(const wchar_t* p, wchar_t c) {
  const std::uint64_t pattern = kWideOnes * static_cast<std::uint32_t>(c);
  std::uint64_t found = 0;
  for (int k = 0; k < 4; ++k) {
    std::uint64_t word;
    std::memcpy(&word, p + 2 * k, sizeof word);
    const std::uint64_t v = word ^ pattern;
    found |= (v - kWideOnes) & ~v & kWideHighBits;
  }
  return found != 0;
}

}  // namespace diarygen

#endif  // DIARYGEN_PLATFORM_BYTE_WORDS_H_
