// Runs of plain ASCII, which every coder here writes and reads as its own bytes: how long the run
// at the start of a text is, sixteen bytes or eight wide characters at a time where SSE2 is
// there. Each has its plain form beside it, the one the fast form must agree with and the one
// taken in the plain build (text/plain_paths.h).
#ifndef DIARYGEN_TEXT_ASCII_RUNS_H_
#define DIARYGEN_TEXT_ASCII_RUNS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "text/plain_paths.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace diarygen {

// ASCII bytes that end a run as well as those above ASCII; kNoStop adds none.
struct ascii_stops {
  char first;
  char second;
};
constexpr char kNoStop = '\x80';
constexpr ascii_stops kNoStops = {kNoStop, kNoStop};

inline bool continues_run(std::uint32_t code, ascii_stops stops) {
  return code < 0x80 && code != static_cast<unsigned char>(stops.first) &&
         code != static_cast<unsigned char>(stops.second);
}

// How many leading bytes of bytes are below 0x80 and none of stops.
inline size_t ascii_prefix_plain(std::string_view bytes, ascii_stops stops) {
  size_t n = 0;
  while (n < bytes.size() && continues_run(static_cast<unsigned char>(bytes[n]), stops)) ++n;
  return n;
}

// How many leading characters of text are from U+0000 to U+007F and none of stops; out, when not
// null, gets their bytes.
inline size_t ascii_wide_prefix_plain(std::wstring_view text, ascii_stops stops, char* out) {
  size_t n = 0;
  for (; n < text.size() && continues_run(static_cast<std::uint32_t>(text[n]), stops); ++n) {
    if (out != nullptr) out[n] = static_cast<char>(text[n]);
  }
  return n;
}

#if defined(__SSE2__)
// The mask's first set bit: where a run ends within a block.
inline size_t first_set(unsigned mask) { return static_cast<size_t>(__builtin_ctz(mask)); }

inline size_t ascii_prefix_sse2(std::string_view bytes, ascii_stops stops) {
  const __m128i first = _mm_set1_epi8(stops.first);
  const __m128i second = _mm_set1_epi8(stops.second);
  size_t n = 0;
  for (; n + 16 <= bytes.size(); n += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + n));
    const __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(block, first), _mm_cmpeq_epi8(block, second));
    // A byte's top bit says it is above ASCII.
    const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(block, stop)));
    if (ends != 0) return n + first_set(ends);
  }
  return n + ascii_prefix_plain(bytes.substr(n), stops);
}

#if WCHAR_MAX > 0xFFFF
inline size_t ascii_wide_prefix_sse2(std::wstring_view text, ascii_stops stops, char* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i above_ascii = _mm_set1_epi32(~0x7F);
  const __m128i first = _mm_set1_epi8(stops.first);
  const __m128i second = _mm_set1_epi8(stops.second);
  size_t n = 0;
  for (; n + 8 <= text.size(); n += 8) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + n));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + n + 4));
    const __m128i ascii =
        _mm_packs_epi16(_mm_packs_epi32(_mm_cmpeq_epi32(_mm_and_si128(low, above_ascii), zero),
                                        _mm_cmpeq_epi32(_mm_and_si128(high, above_ascii), zero)),
                        zero);
    // ASCII values pass both saturating packs unchanged; the others end the run anyway.
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(low, high), zero);
    const __m128i stop =
        _mm_or_si128(_mm_cmpeq_epi8(packed, first), _mm_cmpeq_epi8(packed, second));
    const auto runs = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(stop, ascii)));
    if (runs == 0xFF) {
      if (out != nullptr) _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n), packed);
      continue;
    }
    const size_t run = first_set(~runs);
    if (out != nullptr) {
      char block[16];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(block), packed);
      std::memcpy(out + n, block, run);
    }
    return n + run;
  }
  return n + ascii_wide_prefix_plain(text.substr(n), stops, out == nullptr ? nullptr : out + n);
}
#else
// Wide characters of 16 bits (Windows): eight of them fill a block.
inline size_t ascii_wide_prefix_sse2(std::wstring_view text, ascii_stops stops, char* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i above_ascii = _mm_set1_epi16(~0x7F);
  const __m128i first = _mm_set1_epi8(stops.first);
  const __m128i second = _mm_set1_epi8(stops.second);
  size_t n = 0;
  for (; n + 8 <= text.size(); n += 8) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + n));
    const __m128i ascii =
        _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(block, above_ascii), zero), zero);
    // ASCII values pass the saturating pack unchanged; the others end the run anyway.
    const __m128i packed = _mm_packus_epi16(block, zero);
    const __m128i stop =
        _mm_or_si128(_mm_cmpeq_epi8(packed, first), _mm_cmpeq_epi8(packed, second));
    const auto runs = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(stop, ascii)));
    if (runs == 0xFF) {
      if (out != nullptr) _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n), packed);
      continue;
    }
    const size_t run = first_set(~runs);
    if (out != nullptr) {
      char bytes[16];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), packed);
      std::memcpy(out + n, bytes, run);
    }
    return n + run;
  }
  return n + ascii_wide_prefix_plain(text.substr(n), stops, out == nullptr ? nullptr : out + n);
}
#endif
#endif

inline size_t ascii_prefix(std::string_view bytes, ascii_stops stops) {
#if defined(__SSE2__)
  if constexpr (!kPlainPaths) return ascii_prefix_sse2(bytes, stops);
#endif
  return ascii_prefix_plain(bytes, stops);
}

inline size_t ascii_wide_prefix(std::wstring_view text, ascii_stops stops, char* out) {
#if defined(__SSE2__)
  if constexpr (!kPlainPaths) return ascii_wide_prefix_sse2(text, stops, out);
#endif
  return ascii_wide_prefix_plain(text, stops, out);
}

}  // namespace diarygen

#endif  // DIARYGEN_TEXT_ASCII_RUNS_H_
