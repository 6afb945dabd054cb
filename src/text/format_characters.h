// The two characters, "$" and the backslash, that a placeholder value reads as a format. The
// text forms note whether a text holds them, so that a value without them is taken as it is.
#ifndef DIARYGEN_TEXT_FORMAT_CHARACTERS_H_
#define DIARYGEN_TEXT_FORMAT_CHARACTERS_H_

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace diarygen {

// How the values put in place of placeholders are read: as formats, their "$" and backslash
// sequences interpreted (as sites have always been built), or exactly as written.
enum class value_reading { formats, as_written };

// True when text holds "$" or a backslash.
inline bool holds_format_characters(std::wstring_view text) {
  // Two searches for one character each are faster than one for either.
  return text.find(L'$') != std::wstring_view::npos || text.find(L'\\') != std::wstring_view::npos;
}

// The first word of line (a dozen characters each side at most) that reading it as a format
// would change and that looks like a price or a path: a "$" before a digit ("$5" vanishes), a
// backslash before a digit (the yen sign of code page 932: "\\1,500" loses "\\1"), or a
// backslash before a letter in a Windows path ("C:\\temp" gets a tab). "$$" and two
// backslashes, which stand for one, are passed over. Empty when there is none.
inline std::wstring_view price_or_path_read_as_format(std::wstring_view line) {
  const auto is_digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
  const auto is_letter = [](wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
  };
  // The word around at, cut to a dozen characters on each side: Japanese text has no blanks.
  const auto word_at = [line](size_t at) {
    constexpr size_t kReach = 12;
    size_t start = line.find_last_of(L" \t", at);
    start = start == std::wstring_view::npos ? 0 : start + 1;
    size_t end = line.find_first_of(L" \t", at);
    if (end == std::wstring_view::npos) end = line.size();
    start = std::max(start, at > kReach ? at - kReach : 0);
    end = std::min(end, at + kReach);
    return line.substr(start, end - start);
  };
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const wchar_t c = line[i];
    const wchar_t next = line[i + 1];
    if (c != L'$' && c != L'\\') continue;
    if (next == c) {
      ++i;
      continue;
    }
    if (is_digit(next)) return word_at(i);
    if (c != L'\\') continue;
    const std::wstring_view word = word_at(i);
    if (is_letter(next) && word.size() >= 3 && is_letter(word[0]) && word[1] == L':' &&
        word[2] == L'\\') {
      return word;
    }
    ++i;  // the character a backslash escapes stands for itself
  }
  return std::wstring_view();
}

}  // namespace diarygen

#endif  // DIARYGEN_TEXT_FORMAT_CHARACTERS_H_
