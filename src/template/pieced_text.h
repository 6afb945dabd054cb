// A page text made from a template by placeholder replacement, held as pieces: ranges of the
// template and of the inserted values, which are never copied. Making a page from a long
// template then costs in proportion to what is inserted, not to the template's length, and
// its bytes on disk are put together from the template's bytes, encoded once.
#ifndef DIARYGEN_TEMPLATE_PIECED_TEXT_H_
#define DIARYGEN_TEMPLATE_PIECED_TEXT_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/encoded_text.h"
#include "text/text_in_pieces.h"

namespace diarygen {

// A text that pieces refer to. A shared one (a template used for many pages) keeps its disk
// bytes and the positions of the placeholders searched in it, worked out on first use. One made
// from an encoded_text has its bytes already and is decoded only when its characters are needed.
class text_source {
 public:
  text_source(std::wstring text, bool shared);
  // Refers to text, which must stay as it is while the source is used.
  explicit text_source(const encoded_text* text);
  // Holds text.
  explicit text_source(encoded_text text);
  text_source(const text_source&) = delete;
  text_source& operator=(const text_source&) = delete;

  const std::wstring& text() const;
  size_t size() const { return encoded_text_ != nullptr ? encoded_text_->size() : text_.size(); }
  // text()[i], without decoding where the disk bytes tell it.
  wchar_t at(size_t i) const { return encoded_text_ == nullptr ? text_[i] : encoded_at(i); }
  bool shared() const { return shared_; }
  // The encoded text that the range [begin, end) is the whole of, while it need not be decoded.
  const encoded_text* whole_encoded_text(size_t begin, size_t end) const {
    return encoded_text_ != nullptr && !decoded_ && encoded_text_->reads_back() && whole(begin, end)
               ? encoded_text_
               : nullptr;
  }

  // Positions of every occurrence of placeholder, overlapping ones included, in order.
  const std::vector<size_t>& occurrences(const std::wstring& placeholder) const;
  // False when the range [begin, end) surely does not hold placeholder.
  bool may_hold(const std::wstring& placeholder, size_t begin, size_t end) const;
  // Appends text_to_disk of the range [begin, end) of the text to out.
  void append_disk_bytes(size_t begin, size_t end, std::string& out) const;
  // text_to_disk of the range as a view of bytes the source keeps: for a shared text (encoded
  // once) and for the whole of an encoded text; none otherwise.
  std::optional<std::string_view> disk_view(size_t begin, size_t end) const;
  // True when the range [begin, end) holds a NUL character.
  bool has_nul(size_t begin, size_t end) const;
  // reads_back (codec.h) of the range [begin, end).
  bool reads_back(size_t begin, size_t end) const;

 private:
  std::string_view disk_slice(size_t begin, size_t end) const;
  wchar_t encoded_at(size_t i) const;
  bool whole(size_t begin, size_t end) const { return begin == 0 && end == size(); }

  mutable std::wstring text_;  // for an encoded text, once decoded
  bool shared_;
  encoded_text held_;
  const encoded_text* encoded_text_ = nullptr;
  mutable bool decoded_ = false;
  mutable std::optional<std::wstring> head_;  // of an encoded text, when asked for
  mutable std::optional<std::wstring> tail_;
  mutable std::unordered_map<std::wstring, std::vector<size_t>> occurrences_;
  mutable bool encoded_ = false;
  mutable std::string disk_bytes_;
  mutable std::vector<size_t> disk_offsets_;  // by character: where its bytes start
  mutable int nul_ = -1;                      // whether the text holds a NUL; -1 unknown
  mutable int reads_back_ = -1;               // reads_back of the whole text; -1 unknown
};

// A template for many pages.
std::shared_ptr<const text_source> make_template(std::wstring text);

class pieced_text {
 public:
  explicit pieced_text(std::shared_ptr<const text_source> base);
  explicit pieced_text(std::wstring text);

  // What replace_placeholder(text, placeholder, value) does to the whole text, done on the
  // pieces: exactly the same text results.
  void replace_placeholder(const std::wstring& placeholder, std::wstring value);
  // The same with the text that replaces every match already known, as literal_replacement
  // gives it; placeholder must be literal.
  void replace_placeholder_by_text(const std::wstring& placeholder, std::wstring text);
  // replace_placeholder with the value part(0) + ... + part(count - 1), made part by part where
  // literal_parts can (the parts are then asked for once), else as a whole.
  void replace_placeholder_by_parts(const std::wstring& placeholder, size_t count,
                                    const std::function<std::wstring(size_t)>& part);
  // replace_placeholder(placeholder, value.str()), with the bytes of value taken as they are;
  // value must stay as it is while this text is used.
  void replace_placeholder(const std::wstring& placeholder, const encoded_text& value);
  // replace_placeholder_by_parts with parts given as encoded texts, whose bytes are put together
  // as they are when no part is read as a format.
  void replace_placeholder_by_disk_parts(const std::wstring& placeholder, size_t count,
                                         const std::function<const encoded_text&(size_t)>& part);

  std::wstring str() const;
  bool empty() const { return pieces_.empty(); }
  size_t size() const;
  // The text as consecutive views, valid while this object is unchanged.
  std::vector<std::wstring_view> views() const;
  // views()[index], decoding only that piece's text where it is needed.
  std::wstring_view piece_text(size_t index) const;
  // text_to_disk(str()).
  std::string disk_bytes() const;
  // The same as consecutive views, of the shared texts' bytes and of storage, which receives the
  // bytes of the rest. Valid while this object, its texts and storage are unchanged.
  std::vector<std::string_view> disk_pieces(std::string& storage) const;
  bool has_nul() const;
  // Start positions of the matches replace_placeholder replaces, in the whole text, in order.
  std::vector<size_t> match_starts(const std::wstring& placeholder) const;
  // reads_back (codec.h) of piece index of views() and disk_pieces().
  bool piece_reads_back(size_t index) const;
  // The text as pieces to write: disk_pieces(storage) with the text of each. Valid as long.
  text_in_pieces in_pieces(std::string& storage) const;

 private:
  struct piece {
    const text_source* source;
    size_t begin;
    size_t end;
  };

  bool matches_at(size_t index, size_t position, const std::wstring& placeholder) const;
  void replace_matches(const std::vector<size_t>& starts, size_t length,
                       std::vector<std::shared_ptr<const text_source>> inserted);
  void keep(std::shared_ptr<const text_source> source);

  std::vector<piece> pieces_;
  std::vector<std::shared_ptr<const text_source>> sources_;
};

}  // namespace diarygen

#endif  // DIARYGEN_TEMPLATE_PIECED_TEXT_H_
