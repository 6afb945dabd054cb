// A page text made from a template by placeholder replacement, held as pieces: ranges of the
// template and of the inserted values, which are never copied. Making a page from a long
// template then costs in proportion to what is inserted, not to the template's length, and
// its bytes on disk are put together from the template's bytes, encoded once.
#ifndef DIARYGEN_TEMPLATE_PIECED_TEXT_H_
#define DIARYGEN_TEMPLATE_PIECED_TEXT_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "text/encoded_text.h"
#include "text/format_characters.h"
#include "text/text_in_pieces.h"

namespace diarygen {

// What a template's pieces share: its disk bytes and the positions of the placeholders its pages
// fill, worked out once when it is made.
struct template_facts {
  text_encoding encoding = text_encoding::cp932;  // of disk_bytes, which hold no byte-order mark
  std::string disk_bytes;
  std::vector<size_t> disk_offsets;  // by character: where its bytes start, and the end
  bool reads_back = false;           // of the whole text
  bool has_nul = false;
  std::unordered_map<std::wstring, std::vector<size_t>> occurrences;  // overlapping ones too
};

// A text that pieces refer to: a wide text, a template (a wide text with its facts), or a disk
// text, held or referred to, which is decoded only when its characters are needed.
class text_source {
 public:
  explicit text_source(std::wstring text);
  text_source(std::wstring text, const std::vector<std::wstring>& placeholders,
              text_encoding encoding);
  // Refers to text, which must stay as it is while the source is used.
  explicit text_source(const encoded_text* text) : encoded_(text) {}
  explicit text_source(encoded_text text) : held_(std::move(text)), encoded_(&held_) {}
  text_source(const text_source&) = delete;
  text_source& operator=(const text_source&) = delete;

  const std::wstring& text() const;
  size_t size() const { return encoded_ != nullptr ? encoded_->size() : text_.size(); }
  wchar_t at(size_t i) const { return text()[i]; }
  // The encoded text, when the range [begin, end) is the whole of it and it reads back.
  const encoded_text* whole_encoded_text(size_t begin, size_t end) const;
  // The positions of placeholder in a template, when it was made with them.
  const std::vector<size_t>* occurrences(const std::wstring& placeholder) const;
  // False when the range [begin, end) surely does not hold placeholder.
  bool may_hold(const std::wstring& placeholder, size_t begin, size_t end) const;
  // text_to_disk of the range in encoding (without a byte-order mark) as a view of bytes the
  // source keeps: for a template in its encoding (encoded once) and for the whole of an encoded
  // text in its own; none otherwise.
  std::optional<std::string_view> disk_view(size_t begin, size_t end, text_encoding encoding) const;
  // Appends text_to_disk of the range [begin, end) to out.
  void append_disk_bytes(size_t begin, size_t end, std::string& out) const;
  bool has_nul(size_t begin, size_t end) const;
  // reads_back (codec.h) of the range [begin, end).
  bool reads_back(size_t begin, size_t end) const;

 private:
  bool whole(size_t begin, size_t end) const { return begin == 0 && end == size(); }

  std::wstring text_;
  encoded_text held_;
  const encoded_text* encoded_ = nullptr;
  mutable std::optional<std::wstring>
      decoded_;  // of an encoded text, once its characters are asked
  std::unique_ptr<const template_facts> facts_;  // of a template
};

// A template for many pages in encoding, which fill placeholders (others are found too, searched
// per page).
std::shared_ptr<const text_source> make_template(std::wstring text,
                                                 const std::vector<std::wstring>& placeholders,
                                                 text_encoding encoding);

// A placeholder's value as the parts it is the concatenation of: wide texts, held, and disk
// texts, referred to, which must stay as they are while a page made with them is used.
class value_parts {
 public:
  value_parts() = default;
  // One part: a value is most often a single text.
  value_parts(std::wstring text) { add(std::move(text)); }
  value_parts(const wchar_t* text) { add(std::wstring(text)); }
  value_parts(const encoded_text& text) { add(text); }

  // Wide texts added one after another are joined into chunks of about a format's reach:
  // many short parts then take few pieces.
  void add(std::wstring text);
  void add(const encoded_text& text);

  std::wstring str() const;

 private:
  friend class pieced_text;

  std::vector<std::variant<std::wstring, const encoded_text*>> parts_;
};

class pieced_text {
 public:
  // reading: how every value put in place of a placeholder is read.
  explicit pieced_text(std::shared_ptr<const text_source> base,
                       value_reading reading = value_reading::formats);
  // Refers to base, which must stay as it is while the text is used.
  explicit pieced_text(const text_source& base, value_reading reading = value_reading::formats);
  explicit pieced_text(std::wstring text, value_reading reading = value_reading::formats);

  // What replace_placeholder(text, placeholder, value.str(), reading) does to the whole text,
  // done on the pieces: exactly the same text results.
  void replace_placeholder(const std::wstring& placeholder, value_parts value);

  std::wstring str() const;
  size_t size() const;
  // The text as consecutive views, valid while this object is unchanged.
  std::vector<std::wstring_view> views() const;
  // Start positions of the matches replace_placeholder replaces, in the whole text, in order.
  std::vector<size_t> match_starts(const std::wstring& placeholder) const;
  // The text as pieces to write in encoding, with the bytes of the pieces the sources do not keep
  // in storage. Valid while this object, its texts and storage are unchanged.
  text_in_pieces in_pieces(std::string& storage,
                           text_encoding encoding = text_encoding::cp932) const;

 private:
  struct piece {
    const text_source* source;
    size_t begin;
    size_t end;
  };

  // Puts in scratch_.inserted the sources that stand for value in place of placeholder, each
  // part formatted as it is read; false when some part cannot be read on its own.
  bool formatted_sources(const std::wstring& placeholder, value_parts& value);
  void find_match_starts(const std::wstring& placeholder, std::vector<size_t>& starts) const;
  void replace_by_pattern(const std::wstring& placeholder, const value_parts& value);
  bool matches_at(size_t index, size_t position, const std::wstring& placeholder) const;
  // Replaces the matches at scratch_.starts, each length long, by scratch_.inserted.
  void replace_matches(size_t length);
  std::wstring_view piece_text(size_t index) const;
  std::vector<std::string_view> disk_pieces(std::string& storage, text_encoding encoding) const;
  text_in_pieces utf8_pieces(std::string& storage, text_encoding encoding) const;

  std::vector<piece> pieces_;
  std::vector<std::shared_ptr<const text_source>> sources_;
  value_reading reading_;
  // Kept from one replacement to the next, which then need not allocate them again: a page
  // takes several.
  struct scratch {
    std::vector<size_t> starts;                                // of the matches being replaced
    std::vector<std::shared_ptr<const text_source>> inserted;  // what replaces each
    std::vector<piece> pieces;                                 // the last pieces, to be refilled
    std::vector<std::pair<size_t, size_t>> taken_over;         // see formatted_sources
  } scratch_;
};

}  // namespace diarygen

#endif  // DIARYGEN_TEMPLATE_PIECED_TEXT_H_
