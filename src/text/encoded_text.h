// A text kept encoded, as the bytes a file of it has in code page 932 or UTF-8 (text_to_disk of it,
// without a byte-order mark), for fragments that go into many pages or are held for a whole run:
// pages in that encoding take the bytes as they are, and placeholders are looked for in them
// without decoding. Code page 932 needs at most two bytes a character. A text with characters
// that do not read back keeps its wide form as well.
#ifndef DIARYGEN_TEXT_ENCODED_TEXT_H_
#define DIARYGEN_TEXT_ENCODED_TEXT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/codec.h"
#include "text/compact_text.h"
#include "text/plain_paths.h"
#include "text/text_encoding.h"

namespace diarygen {

class encoded_text {
 public:
  encoded_text() = default;
  // An empty text kept in encoding (UTF-8 with the mark is kept as UTF-8: the bytes hold none).
  explicit encoded_text(text_encoding encoding) : utf8_(is_utf8(encoding)) {}
  // Holds no more than text's bytes: appending takes room for the most a text can take.
  explicit encoded_text(std::wstring_view text, text_encoding encoding = text_encoding::cp932)
      : utf8_(is_utf8(encoding)) {
    append(text);
    shrink_to_fit();
  }

  // Appends text, as if the whole were given at once.
  void append(std::wstring_view text);
  void append(const encoded_text& other);
  // Appends the text of bytes in its encoding that round_trip (text_encoding.h) in that encoding
  // gave facts for, taking the bytes as they are.
  void append_round_trip(std::string_view bytes, const round_trip_facts& facts);
  // Empties the text, keeping its capacity and encoding.
  void clear();
  // Makes room for bytes bytes in all, so that appending up to them allocates nothing.
  void reserve(size_t bytes) { bytes_.reserve(bytes); }
  // How many bytes the text has capacity for.
  size_t capacity() const { return bytes_.capacity(); }
  // Frees the capacity that appending left unused.
  void shrink_to_fit() { bytes_.shrink_to_fit(); }

  // The text as it was given.
  std::wstring str() const;
  // Code page 932 or UTF-8: the encoding its bytes are in.
  text_encoding encoding() const { return utf8_ ? text_encoding::utf8 : text_encoding::cp932; }
  // True when its bytes are those of a file in encoding, without the byte-order mark.
  bool is_in(text_encoding encoding) const { return utf8_ == is_utf8(encoding); }
  // text_to_disk(str(), encoding()).
  std::string_view bytes() const { return bytes_; }
  // Its length in wide characters.
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // True when every character reads back in its encoding: str() is then
  // text_from_disk(bytes(), encoding()).
  bool reads_back() const { return wide_ == nullptr; }
  bool has_nul() const { return has_nul_; }
  // True when the text holds "$" or a backslash, which a placeholder value reads as a format.
  bool has_format() const { return has_format_; }
  // False when the text does not hold pattern, as its bytes show when it reads back and pattern
  // is findable in them; true when it may.
  bool may_contain(std::wstring_view pattern) const;
  // True when the bytes of a text that reads back show where it holds pattern: pattern is ASCII
  // without line ends and starts below "@" (no byte of a two-byte character of code page 932 is
  // that low, and none of a UTF-8 one is ASCII).
  static bool findable_in_bytes(std::wstring_view pattern);
  // Whether the last count characters (count at most size() and below pattern's length) are the
  // first count of pattern, for a text that reads back and a pattern findable in its bytes.
  bool ends_with_start_of(std::wstring_view pattern, size_t count) const;
  // The last count bytes (all when there are fewer): a pattern findable in the bytes can start in
  // the last count characters only where its first character is one of these bytes.
  std::string_view tail_bytes(size_t count) const {
    return std::string_view(bytes_).substr(bytes_.size() - std::min(count, bytes_.size()));
  }

  friend bool operator==(const encoded_text& a, const encoded_text& b) {
    if (a.utf8_ == b.utf8_ && a.reads_back() && b.reads_back()) {
      return a.size_ == b.size_ && a.bytes_ == b.bytes_;
    }
    return a.str() == b.str();
  }
  friend bool operator!=(const encoded_text& a, const encoded_text& b) { return !(a == b); }
  friend bool operator==(const encoded_text& a, const std::wstring& b) { return a.str() == b; }
  friend bool operator==(const encoded_text& a, const wchar_t* b) { return a.str() == b; }

 private:
  compact_text& own_wide();

  std::string bytes_;
  size_t size_ = 0;
  // Only when some character does not read back; shared by copies until one of them appends.
  std::shared_ptr<compact_text> wide_;
  bool has_nul_ = false;
  bool has_format_ = false;
  bool utf8_ = false;
};

// The encoding to keep a text in that comes in or goes out in encoding: the same, so that a file's
// bytes are kept as they are and pages in it take them so. The plain build keeps every text in
// code page 932, and its UTF-8 pages encode each text they show.
inline text_encoding encoding_to_keep(text_encoding encoding) {
  return kPlainPaths ? text_encoding::cp932 : encoding;
}

}  // namespace diarygen

#endif  // DIARYGEN_TEXT_ENCODED_TEXT_H_
