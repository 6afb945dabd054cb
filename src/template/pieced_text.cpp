#include "template/pieced_text.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "template/placeholder.h"
#include "text/code_points.h"
#include "text/codec.h"
#include "text/plain_paths.h"
#include "text/text_encoding.h"
#include "text/utf8.h"

namespace diarygen {

namespace {

// Each character is encoded on its own, as encoding is: so the bytes of any range of a template
// are those of its characters. A pair of surrogates (UTF-16) is one character, whose bytes all
// go to its first half; no placeholder begins or ends inside a pair.
template_facts facts_of(const std::wstring& text, const std::vector<std::wstring>& placeholders,
                        text_encoding encoding) {
  template_facts facts;
  facts.encoding = encoding;
  facts.disk_offsets.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size();) {
    const size_t begin = i;
    facts.disk_offsets.push_back(facts.disk_bytes.size());
    next_code_point(text, i);
    const std::wstring_view character = std::wstring_view(text).substr(begin, i - begin);
    if (is_utf8(encoding)) {
      append_utf8_file_text(character, facts.disk_bytes);
    } else {
      append_text_to_disk(character, facts.disk_bytes);
    }
    if (character.size() == 2) facts.disk_offsets.push_back(facts.disk_bytes.size());
  }
  facts.disk_offsets.push_back(facts.disk_bytes.size());
  facts.reads_back = reads_back(text);
  facts.has_nul = text.find(L'\0') != std::wstring::npos;
  for (const std::wstring& placeholder : placeholders) {
    std::vector<size_t>& positions = facts.occurrences[placeholder];
    for (size_t at = find_placeholder(text, placeholder, 0); at != std::wstring::npos;
         at = find_placeholder(text, placeholder, at + 1)) {
      positions.push_back(at);
    }
  }
  return facts;
}

}  // namespace

text_source::text_source(std::wstring text) : text_(std::move(text)) {}

text_source::text_source(std::wstring text, const std::vector<std::wstring>& placeholders,
                         text_encoding encoding)
    : text_(std::move(text)),
      facts_(std::make_unique<const template_facts>(facts_of(text_, placeholders, encoding))) {}

const std::wstring& text_source::text() const {
  if (encoded_ == nullptr) return text_;
  if (!decoded_) decoded_ = encoded_->str();
  return *decoded_;
}

const encoded_text* text_source::whole_encoded_text(size_t begin, size_t end) const {
  return encoded_ != nullptr && encoded_->reads_back() && whole(begin, end) ? encoded_ : nullptr;
}

const std::vector<size_t>* text_source::occurrences(const std::wstring& placeholder) const {
  if (facts_ == nullptr) return nullptr;
  const auto found = facts_->occurrences.find(placeholder);
  return found != facts_->occurrences.end() ? &found->second : nullptr;
}

bool text_source::may_hold(const std::wstring& placeholder, size_t begin, size_t end) const {
  return encoded_ == nullptr || !whole(begin, end) || encoded_->may_contain(placeholder);
}

std::optional<std::string_view> text_source::disk_view(size_t begin, size_t end,
                                                       text_encoding encoding) const {
  if (facts_ != nullptr && is_utf8(facts_->encoding) == is_utf8(encoding)) {
    const std::vector<size_t>& offsets = facts_->disk_offsets;
    return std::string_view(facts_->disk_bytes)
        .substr(offsets[begin], offsets[end] - offsets[begin]);
  }
  if (encoded_ != nullptr && encoded_->is_in(encoding) && whole(begin, end)) {
    return encoded_->bytes();
  }
  return std::nullopt;
}

void text_source::append_disk_bytes(size_t begin, size_t end, std::string& out) const {
  if (const std::optional<std::string_view> view = disk_view(begin, end, text_encoding::cp932)) {
    out += *view;
  } else {
    // A part of an encoded text (a match across its edge kept the rest) needs its characters.
    append_text_to_disk(std::wstring_view(text()).substr(begin, end - begin), out);
  }
}

bool text_source::has_nul(size_t begin, size_t end) const {
  if (encoded_ != nullptr) {
    if (!encoded_->has_nul()) return false;
    if (whole(begin, end)) return true;
  }
  if (facts_ != nullptr && !facts_->has_nul) return false;
  return std::wstring_view(text()).substr(begin, end - begin).find(L'\0') != std::wstring::npos;
}

bool text_source::reads_back(size_t begin, size_t end) const {
  // Every character of a code page 932 text that reads back reads back, so every range of it
  // does; so does every range of a template that reads back.
  if (encoded_ != nullptr && encoded_->is_in(text_encoding::cp932) && encoded_->reads_back()) {
    return true;
  }
  if (facts_ != nullptr && facts_->reads_back) return true;
  return diarygen::reads_back(std::wstring_view(text()).substr(begin, end - begin));
}

std::shared_ptr<const text_source> make_template(std::wstring text,
                                                 const std::vector<std::wstring>& placeholders,
                                                 text_encoding encoding) {
  return std::make_shared<const text_source>(std::move(text), placeholders, encoding);
}

void value_parts::add(std::wstring text) {
  // About the reach of the text that a long value's chunk is: a long value then needs no growing
  // buffer, which for a moment would hold it up to three times over.
  constexpr size_t kChunk = 1 << 16;
  if (!parts_.empty()) {
    if (auto* last = std::get_if<std::wstring>(&parts_.back())) {
      if (last->size() + text.size() <= kChunk) {
        *last += text;
        return;
      }
    }
  }
  parts_.emplace_back(std::move(text));
}

void value_parts::add(const encoded_text& text) { parts_.emplace_back(&text); }

std::wstring value_parts::str() const {
  std::wstring text;
  for (const auto& part : parts_) {
    if (const auto* wide = std::get_if<std::wstring>(&part)) {
      text += *wide;
    } else {
      text += std::get<const encoded_text*>(part)->str();
    }
  }
  return text;
}

pieced_text::pieced_text(const text_source& base, value_reading reading) : reading_(reading) {
  // Room for the few values a page's placeholders take and the pieces they cut its template
  // into, so that neither need be moved.
  constexpr size_t kValues = 8;
  constexpr size_t kPieces = 32;
  sources_.reserve(kValues);
  pieces_.reserve(kPieces);
  scratch_.pieces.reserve(kPieces);
  if (base.size() != 0) pieces_.push_back({&base, 0, base.size()});
}

pieced_text::pieced_text(std::shared_ptr<const text_source> base, value_reading reading)
    : pieced_text(*base, reading) {
  sources_.push_back(std::move(base));
}

pieced_text::pieced_text(std::wstring text, value_reading reading)
    : pieced_text(std::make_shared<const text_source>(std::move(text)), reading) {}

bool pieced_text::matches_at(size_t index, size_t position, const std::wstring& placeholder) const {
  size_t matched = 0;
  while (matched < placeholder.size()) {
    if (position == pieces_[index].end) {
      if (++index == pieces_.size()) return false;
      position = pieces_[index].begin;
    }
    if (pieces_[index].source->at(position) != placeholder[matched]) return false;
    ++position;
    ++matched;
  }
  return true;
}

std::vector<size_t> pieced_text::match_starts(const std::wstring& placeholder) const {
  std::vector<size_t> starts;
  find_match_starts(placeholder, starts);
  return starts;
}

void pieced_text::find_match_starts(const std::wstring& placeholder,
                                    std::vector<size_t>& starts) const {
  const size_t length = placeholder.size();
  starts.clear();
  size_t next_free = 0;  // matches do not overlap: the next one starts after the last
  auto take = [&](size_t start) {
    if (start >= next_free) {
      starts.push_back(start);
      next_free = start + length;
    }
  };
  const bool findable = encoded_text::findable_in_bytes(placeholder);
  size_t offset = 0;  // where the current piece starts in the whole text
  for (size_t index = 0; index < pieces_.size(); ++index) {
    const piece& p = pieces_[index];
    const size_t size = p.end - p.begin;
    // Occurrences within the piece.
    if (size >= length) {
      if (const std::vector<size_t>* found = p.source->occurrences(placeholder)) {
        for (auto it = std::lower_bound(found->begin(), found->end(), p.begin);
             it != found->end() && *it + length <= p.end; ++it) {
          take(offset + (*it - p.begin));
        }
      } else if (p.source->may_hold(placeholder, p.begin, p.end)) {
        const std::wstring_view text = std::wstring_view(p.source->text()).substr(p.begin, size);
        for (size_t at = find_placeholder(text, placeholder, 0); at != std::wstring::npos;
             at = find_placeholder(text, placeholder, at + 1)) {
          take(offset + at);
        }
      }
    }
    // Occurrences that start in the piece and run on into the next ones: all start after
    // those within it. An encoded text's bytes show whether its closing characters start the
    // placeholder; none can unless its last bytes hold the placeholder's first character.
    const encoded_text* disk = findable ? p.source->whole_encoded_text(p.begin, p.end) : nullptr;
    const size_t first_start = size >= length ? size - length + 1 : 0;
    if (disk != nullptr &&
        disk->tail_bytes(size - first_start).find(static_cast<char>(placeholder[0])) ==
            std::string_view::npos) {
      offset += size;
      continue;
    }
    for (size_t at = first_start; at < size; ++at) {
      const bool may_start = disk != nullptr ? disk->ends_with_start_of(placeholder, size - at)
                                             : p.source->at(p.begin + at) == placeholder[0];
      if (offset + at >= next_free && may_start && matches_at(index, p.begin + at, placeholder)) {
        take(offset + at);
      }
    }
    offset += size;
  }
}

void pieced_text::replace_matches(size_t length) {
  const std::vector<size_t>& starts = scratch_.starts;
  std::vector<std::shared_ptr<const text_source>>& inserted = scratch_.inserted;
  std::vector<piece> result = std::move(scratch_.pieces);
  result.clear();
  result.reserve(pieces_.size() + (1 + inserted.size()) * starts.size());
  size_t index = 0;
  size_t offset = 0;    // where pieces_[index] starts in the whole text
  size_t position = 0;  // how far the old text has been taken over or skipped
  auto advance_to = [&](size_t target, bool take_over) {
    while (position < target) {
      const piece& p = pieces_[index];
      const size_t piece_end = offset + (p.end - p.begin);
      const size_t stop = std::min(piece_end, target);
      if (take_over) {
        result.push_back({p.source, p.begin + (position - offset), p.begin + (stop - offset)});
      }
      position = stop;
      if (stop == piece_end) {
        offset = piece_end;
        ++index;
      }
    }
  };
  for (const size_t start : starts) {
    advance_to(start, true);
    advance_to(start + length, false);
    for (const auto& source : inserted) {
      if (source->size() != 0) result.push_back({source.get(), 0, source->size()});
    }
  }
  advance_to(size(), true);
  scratch_.pieces = std::move(pieces_);
  pieces_ = std::move(result);
  for (auto& source : inserted) sources_.push_back(std::move(source));
}

namespace {

// Appends the text of bytes of an encoded text that reads back, in its encoding, taking them as
// they are.
bool append_disk_part(std::string_view bytes, encoded_text& text) {
  // The bytes of an LF, CR LF, can only end them; round_trip takes none.
  const bool line_end = bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n";
  if (line_end) bytes.remove_suffix(2);
  const std::optional<round_trip_facts> facts = round_trip(bytes, text.encoding());
  if (!facts) return false;
  text.append_round_trip(bytes, *facts);
  if (line_end) text.append(L"\n");
  return true;
}

// formatted_part of an encoded text, in its disk form, read a line or tag at a time: the parts end
// after each ">" and LF (bytes no character of more bytes holds), and only those with a "$" or
// backslash byte are decoded. An entry body holds such bytes in few of its parts.
std::optional<encoded_text> formatted_disk_part(const std::wstring& placeholder,
                                                const encoded_text& value, bool last) {
  if (!value.reads_back()) return std::nullopt;
  const std::string_view bytes = value.bytes();
  encoded_text formatted(value.encoding());
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = start;
    while (end < bytes.size() && bytes[end] != '>' && bytes[end] != '\n') ++end;
    end = std::min(end + 1, bytes.size());
    const std::string_view part = bytes.substr(start, end - start);
    start = end;
    if (part.find('$') == std::string_view::npos && part.find('\\') == std::string_view::npos) {
      if (!append_disk_part(part, formatted)) return std::nullopt;
      continue;
    }
    const std::optional<std::wstring> text = formatted_part(
        placeholder, text_from_disk(part, value.encoding()), last && start == bytes.size());
    if (!text) return std::nullopt;
    formatted.append(*text);
  }
  return formatted;
}

}  // namespace

bool pieced_text::formatted_sources(const std::wstring& placeholder, value_parts& value) {
  std::vector<std::shared_ptr<const text_source>>& sources = scratch_.inserted;
  sources.clear();
  if (!is_literal_placeholder(placeholder)) return false;
  // Disk texts following one another are copied together in chunks of about this many bytes
  // where there are several: a page then has few pieces however many entries it shows.
  constexpr size_t kChunkBytes = 1 << 17;
  auto& parts = value.parts_;
  sources.reserve(parts.size());
  // The wide parts that hold no format are taken over once every part is known to be read:
  // until then the value may still be needed whole. By their places in sources and parts.
  std::vector<std::pair<size_t, size_t>>& taken_over = scratch_.taken_over;
  taken_over.clear();
  // A value read as written is taken as its parts are.
  const auto read_as_format = [this](bool holds_format) {
    return holds_format && reading_ == value_reading::formats;
  };
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (const auto* wide = std::get_if<std::wstring>(&parts[i])) {
      if (!read_as_format(holds_format_characters(*wide))) {
        taken_over.emplace_back(sources.size(), i);
        sources.emplace_back();
        continue;
      }
      std::optional<std::wstring> formatted = formatted_part(placeholder, *wide, last);
      if (!formatted) return false;
      sources.push_back(std::make_shared<const text_source>(std::move(*formatted)));
      continue;
    }
    const encoded_text& disk = *std::get<const encoded_text*>(parts[i]);
    if (read_as_format(disk.has_format())) {
      std::optional<encoded_text> formatted = formatted_disk_part(placeholder, disk, last);
      if (!formatted) return false;
      sources.push_back(std::make_shared<const text_source>(std::move(*formatted)));
      continue;
    }
    const bool run_on = !last && std::holds_alternative<const encoded_text*>(parts[i + 1]) &&
                        !read_as_format(std::get<const encoded_text*>(parts[i + 1])->has_format());
    if (!run_on) {
      sources.push_back(std::make_shared<const text_source>(&disk));
      continue;
    }
    encoded_text chunk(disk.encoding());
    for (; i < parts.size(); ++i) {
      const auto* next = std::get_if<const encoded_text*>(&parts[i]);
      if (next == nullptr || read_as_format((*next)->has_format())) break;
      if (!chunk.empty() && chunk.bytes().size() + (*next)->bytes().size() > kChunkBytes) {
        chunk.shrink_to_fit();
        sources.push_back(std::make_shared<const text_source>(std::move(chunk)));
        chunk = encoded_text(disk.encoding());
      }
      chunk.append(**next);
    }
    --i;
    chunk.shrink_to_fit();
    sources.push_back(std::make_shared<const text_source>(std::move(chunk)));
  }
  for (const auto& [source, part] : taken_over) {
    sources[source] =
        std::make_shared<const text_source>(std::move(std::get<std::wstring>(parts[part])));
  }
  return true;
}

void pieced_text::replace_by_pattern(const std::wstring& placeholder, const value_parts& value) {
  std::wstring whole = str();
  replace_placeholder_by_pattern(whole, placeholder, value.str(), reading_);
  *this = pieced_text(std::move(whole), reading_);
}

void pieced_text::replace_placeholder(const std::wstring& placeholder, value_parts value) {
  bool formatted = false;
  if constexpr (!kPlainPaths) formatted = formatted_sources(placeholder, value);
  if (!formatted) {
    scratch_.inserted.clear();
    replace_by_pattern(placeholder, value);
    return;
  }
  find_match_starts(placeholder, scratch_.starts);
  if (!scratch_.starts.empty()) replace_matches(placeholder.size());
  scratch_.inserted.clear();
}

size_t pieced_text::size() const {
  size_t total = 0;
  for (const piece& p : pieces_) total += p.end - p.begin;
  return total;
}

std::wstring pieced_text::str() const {
  std::wstring text;
  text.reserve(size());
  for (const piece& p : pieces_) text.append(p.source->text(), p.begin, p.end - p.begin);
  return text;
}

std::vector<std::wstring_view> pieced_text::views() const {
  std::vector<std::wstring_view> result;
  result.reserve(pieces_.size());
  for (size_t i = 0; i < pieces_.size(); ++i) result.push_back(piece_text(i));
  return result;
}

std::wstring_view pieced_text::piece_text(size_t index) const {
  const piece& p = pieces_[index];
  return std::wstring_view(p.source->text()).substr(p.begin, p.end - p.begin);
}

std::vector<std::string_view> pieced_text::disk_pieces(std::string& storage,
                                                       text_encoding encoding) const {
  // The bytes of the pieces that the sources do not keep go to storage one after another;
  // their views are taken once storage is complete, as it may move while it grows.
  struct piece_bytes {
    std::optional<std::string_view> kept;
    size_t end = 0;  // of the piece's bytes in storage, when not kept
  };
  std::vector<piece_bytes> bytes(pieces_.size());
  size_t unkept = 0;
  for (size_t i = 0; i < pieces_.size(); ++i) {
    const piece& p = pieces_[i];
    bytes[i].kept = p.source->disk_view(p.begin, p.end, encoding);
    if (!bytes[i].kept) unkept += p.end - p.begin;
  }
  storage.clear();
  storage.reserve(2 * unkept);
  for (size_t i = 0; i < pieces_.size(); ++i) {
    if (bytes[i].kept) continue;
    if (is_utf8(encoding)) {
      append_utf8_file_text(piece_text(i), storage);
    } else {
      pieces_[i].source->append_disk_bytes(pieces_[i].begin, pieces_[i].end, storage);
    }
    bytes[i].end = storage.size();
  }
  std::vector<std::string_view> views;
  views.reserve(pieces_.size());
  size_t start = 0;
  for (const piece_bytes& b : bytes) {
    if (b.kept) {
      views.push_back(*b.kept);
    } else {
      views.push_back(std::string_view(storage).substr(start, b.end - start));
      start = b.end;
    }
  }
  return views;
}

text_in_pieces pieced_text::in_pieces(std::string& storage, text_encoding encoding) const {
  if (is_utf8(encoding)) return utf8_pieces(storage, encoding);
  const bool has_nul = std::any_of(pieces_.begin(), pieces_.end(), [](const piece& p) {
    return p.source->has_nul(p.begin, p.end);
  });
  return {disk_pieces(storage, encoding), [this](size_t index) { return piece_text(index); },
          has_nul,
          [this](size_t index) {
            const piece& p = pieces_[index];
            return p.source->reads_back(p.begin, p.end);
          }};
}

// The pieces in UTF-8: a template's as it keeps them, the others encoded one after another into
// storage, never joined into one text first; the byte-order mark of utf8_with_mark is a piece of
// its own, of no text.
text_in_pieces pieced_text::utf8_pieces(std::string& storage, text_encoding encoding) const {
  std::vector<std::string_view> bytes = disk_pieces(storage, encoding);
  const std::string_view mark = byte_order_mark(encoding);
  const size_t marks = mark.empty() ? 0 : 1;
  if (marks != 0) bytes.insert(bytes.begin(), mark);
  const bool has_nul = std::any_of(pieces_.begin(), pieces_.end(), [](const piece& p) {
    return p.source->has_nul(p.begin, p.end);
  });
  return {std::move(bytes),
          [this, marks](size_t index) {
            return index < marks ? std::wstring_view() : piece_text(index - marks);
          },
          has_nul, nullptr, encoding};
}

}  // namespace diarygen
