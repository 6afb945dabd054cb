// The code points of a wide text. wchar_t has 32 bits on Linux, where each wide character is a
// code point, and 16 bits on Windows, where wide text is UTF-16 and a code point above U+FFFF
// takes a pair of surrogates. The coders read and write code points through these two.
#ifndef DIARYGEN_TEXT_CODE_POINTS_H_
#define DIARYGEN_TEXT_CODE_POINTS_H_

#include <cstddef>
#include <cwchar>
#include <string>
#include <string_view>

namespace diarygen {

constexpr bool kWideTextIsUtf16 = WCHAR_MAX <= 0xFFFF;

// The code point at text[i], with i moved past it. In UTF-16 a high surrogate followed by a low
// one is one code point; any other wide character is its own value, a lone surrogate included.
inline char32_t next_code_point(std::wstring_view text, size_t& i) {
  const auto c = static_cast<char32_t>(text[i++]);
  if constexpr (kWideTextIsUtf16) {
    if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
      return 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i++]) - 0xDC00);
    }
  }
  return c;
}

// Appends a code point (at most U+10FFFF in UTF-16) as one wide character, or in UTF-16 as a
// pair of surrogates when it is above U+FFFF.
inline void append_code_point(char32_t code, std::wstring& out) {
  if (kWideTextIsUtf16 && code > 0xFFFF) {
    code -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (code >> 10));
    out += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
  } else {
    out += static_cast<wchar_t>(code);
  }
}

// Writes a code point as append_code_point does, at text[at], which has room for it; gives the
// position after it.
inline size_t put_code_point(char32_t code, std::wstring& text, size_t at) {
  if (kWideTextIsUtf16 && code > 0xFFFF) {
    code -= 0x10000;
    text[at++] = static_cast<wchar_t>(0xD800 + (code >> 10));
    text[at++] = static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
  } else {
    text[at++] = static_cast<wchar_t>(code);
  }
  return at;
}

}  // namespace diarygen

#endif  // DIARYGEN_TEXT_CODE_POINTS_H_
