// Small text helpers of the tests: whether a text holds a part, and line ends as text mode
// writes them.
#ifndef DIARYGEN_TESTS_SUPPORT_TEXT_HELPERS_H_
#define DIARYGEN_TESTS_SUPPORT_TEXT_HELPERS_H_

#include <string>
#include <string_view>

namespace diarygen::testing {

inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The bytes with every LF as CR LF: a file's bytes as text mode writes them, such as the UTF-8
// feed, or an entry given with LF line ends.
inline std::string crlf_line_ends(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (const char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace diarygen::testing

#endif  // DIARYGEN_TESTS_SUPPORT_TEXT_HELPERS_H_
