// The two characters, "$" and the backslash, that a placeholder value reads as a format. The
// text forms note whether a text holds them, so that a value without them is taken as it is.
#ifndef DIARYGEN_TEXT_FORMAT_CHARACTERS_H_
#define DIARYGEN_TEXT_FORMAT_CHARACTERS_H_

#include <string_view>

namespace diarygen {

// True when text holds "$" or a backslash.
inline bool holds_format_characters(std::wstring_view text) {
  // Two searches for one character each are faster than one for either.
  return text.find(L'$') != std::wstring_view::npos || text.find(L'\\') != std::wstring_view::npos;
}

}  // namespace diarygen

#endif  // DIARYGEN_TEXT_FORMAT_CHARACTERS_H_
