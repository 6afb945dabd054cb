// Wide text kept in a compact form, for long texts held for a whole run (the bodies of every
// entry): one byte for each ASCII character and at most three for any other character of code
// page 932, instead of a whole wide character each (four bytes on Linux). Every wide character,
// whatever its value, comes back as it was; a surrogate of UTF-16 (Windows) is kept as any other
// value, so a pair of them takes six bytes.
#ifndef DIARYGEN_TEXT_COMPACT_TEXT_H_
#define DIARYGEN_TEXT_COMPACT_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace diarygen {

class compact_text {
 public:
  compact_text() = default;
  compact_text(std::wstring_view text);  // NOLINT: stands in for a wide string
  compact_text(const std::wstring& text) : compact_text(std::wstring_view(text)) {}  // NOLINT
  compact_text(const wchar_t* text) : compact_text(std::wstring_view(text)) {}       // NOLINT

  // Appends text, as if the whole were given at once.
  void append(std::wstring_view text);
  // Frees the capacity that appending left unused.
  void shrink_to_fit() { bytes_.shrink_to_fit(); }

  // The text as it was given.
  std::wstring str() const;
  // True when the text holds the ASCII character c.
  bool contains(char c) const { return bytes_.find(c) != std::string::npos; }
  // append_utf8_text(str(), crlf, out) (utf8.h), without decoding the text first.
  bool append_utf8(bool crlf, std::string& out) const;
  // How many bytes its compact form takes: its UTF-8 length for code page 932 text.
  size_t byte_size() const { return bytes_.size(); }
  // Its length in wide characters.
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  friend bool operator==(const compact_text& a, const compact_text& b) {
    return a.size_ == b.size_ && a.bytes_ == b.bytes_;
  }
  friend bool operator!=(const compact_text& a, const compact_text& b) { return !(a == b); }
  friend bool operator==(const compact_text& a, const std::wstring& b) { return a.str() == b; }
  friend bool operator==(const compact_text& a, const wchar_t* b) { return a.str() == b; }

 private:
  std::string bytes_;
  size_t size_ = 0;
};

}  // namespace diarygen

#endif  // DIARYGEN_TEXT_COMPACT_TEXT_H_
