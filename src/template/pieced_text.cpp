#include "template/pieced_text.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "template/placeholder.h"
#include "text/codec.h"

namespace diarygen {

text_source::text_source(std::wstring text, bool shared)
    : text_(std::move(text)), shared_(shared) {}

text_source::text_source(const encoded_text* text) : shared_(false), encoded_text_(text) {}

text_source::text_source(encoded_text text)
    : shared_(false), held_(std::move(text)), encoded_text_(&held_) {}

const std::wstring& text_source::text() const {
  if (encoded_text_ != nullptr && !decoded_) {
    text_ = encoded_text_->str();
    decoded_ = true;
  }
  return text_;
}

wchar_t text_source::encoded_at(size_t i) const {
  // Placeholders are looked for across the ends of pieces: the characters near the ends of a
  // encoded text are decoded on their own.
  constexpr size_t kNear = 32;
  if (encoded_text_ != nullptr && !decoded_ && encoded_text_->reads_back()) {
    const size_t size = encoded_text_->size();
    if (size - i <= kNear) {
      if (!tail_) tail_ = encoded_text_->tail(kNear);
      return (*tail_)[i - (size - tail_->size())];
    }
    if (i < kNear) {
      if (!head_) head_ = encoded_text_->head(kNear);
      return (*head_)[i];
    }
  }
  return text()[i];
}

bool text_source::may_hold(const std::wstring& placeholder, size_t begin, size_t end) const {
  if (encoded_text_ == nullptr || decoded_ || !whole(begin, end)) return true;
  return encoded_text_->may_contain(placeholder);
}

std::optional<std::string_view> text_source::disk_view(size_t begin, size_t end) const {
  if (shared_) return disk_slice(begin, end);
  if (encoded_text_ != nullptr && whole(begin, end)) return encoded_text_->bytes();
  return std::nullopt;
}

const std::vector<size_t>& text_source::occurrences(const std::wstring& placeholder) const {
  auto found = occurrences_.find(placeholder);
  if (found != occurrences_.end()) return found->second;
  std::vector<size_t> positions;
  for (size_t at = find_placeholder(text_, placeholder, 0); at != std::wstring::npos;
       at = find_placeholder(text_, placeholder, at + 1)) {
    positions.push_back(at);
  }
  return occurrences_.emplace(placeholder, std::move(positions)).first->second;
}

void text_source::append_disk_bytes(size_t begin, size_t end, std::string& out) const {
  if (const std::optional<std::string_view> view = disk_view(begin, end)) {
    out += *view;
  } else {
    // A part of a disk text (a match across its edge kept the rest) needs its characters.
    append_text_to_disk(std::wstring_view(text()).substr(begin, end - begin), out);
  }
}

std::string_view text_source::disk_slice(size_t begin, size_t end) const {
  if (!encoded_) {
    // Each character is encoded on its own, as encoding is: so the bytes of any range are
    // those of its characters.
    disk_offsets_.reserve(text_.size() + 1);
    for (size_t i = 0; i < text_.size(); ++i) {
      disk_offsets_.push_back(disk_bytes_.size());
      append_text_to_disk(std::wstring_view(text_).substr(i, 1), disk_bytes_);
    }
    disk_offsets_.push_back(disk_bytes_.size());
    encoded_ = true;
  }
  return std::string_view(disk_bytes_)
      .substr(disk_offsets_[begin], disk_offsets_[end] - disk_offsets_[begin]);
}

bool text_source::has_nul(size_t begin, size_t end) const {
  if (encoded_text_ != nullptr) {
    if (!encoded_text_->has_nul()) return false;
    if (whole(begin, end)) return true;
  } else {
    if (nul_ < 0) nul_ = text_.find(L'\0') != std::wstring::npos ? 1 : 0;
    if (nul_ == 0) return false;
  }
  return std::wstring_view(text()).substr(begin, end - begin).find(L'\0') != std::wstring::npos;
}

bool text_source::reads_back(size_t begin, size_t end) const {
  // Every character of an encoded text that reads back reads back, so every range of it does.
  if (encoded_text_ != nullptr && encoded_text_->reads_back()) return true;
  const std::wstring_view range = std::wstring_view(text()).substr(begin, end - begin);
  if (!shared_) return diarygen::reads_back(range);
  // A template's pieces are asked about on every page: the answer for the whole text, once,
  // settles it for each of them unless some character fails.
  if (reads_back_ < 0) reads_back_ = diarygen::reads_back(text_) ? 1 : 0;
  return reads_back_ == 1 || diarygen::reads_back(range);
}

std::shared_ptr<const text_source> make_template(std::wstring text) {
  return std::make_shared<const text_source>(std::move(text), true);
}

pieced_text::pieced_text(std::shared_ptr<const text_source> base) {
  // Room for the few values a page's placeholders take, so that they need not be moved.
  constexpr size_t kValues = 8;
  sources_.reserve(kValues);
  if (base->size() != 0) pieces_.push_back({base.get(), 0, base->size()});
  keep(std::move(base));
}

pieced_text::pieced_text(std::wstring text)
    : pieced_text(std::make_shared<const text_source>(std::move(text), false)) {}

void pieced_text::keep(std::shared_ptr<const text_source> source) {
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) {
    sources_.push_back(std::move(source));
  }
}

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
  const size_t length = placeholder.size();
  std::vector<size_t> starts;
  starts.reserve(4);     // a template holds a placeholder a few times at most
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
      if (p.source->shared()) {
        const std::vector<size_t>& found = p.source->occurrences(placeholder);
        for (auto it = std::lower_bound(found.begin(), found.end(), p.begin);
             it != found.end() && *it + length <= p.end; ++it) {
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
    // those within it.
    // A encoded text's bytes tell whether its closing characters start the placeholder; none can
    // unless its last bytes hold the placeholder's first character.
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
  return starts;
}

void pieced_text::replace_matches(const std::vector<size_t>& starts, size_t length,
                                  std::vector<std::shared_ptr<const text_source>> inserted) {
  std::vector<piece> result;
  result.reserve(pieces_.size() + 2 * starts.size());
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
      result.push_back({source.get(), 0, source->size()});
    }
  }
  advance_to(size(), true);
  pieces_ = std::move(result);
  for (auto& source : inserted) keep(std::move(source));
}

void pieced_text::replace_placeholder(const std::wstring& placeholder, std::wstring value) {
  std::wstring formatted;
  const std::wstring* replacement = literal_replacement(placeholder, value, formatted);
  if (replacement == nullptr) {
    std::wstring whole = str();
    replace_placeholder_by_pattern(whole, placeholder, value);
    *this = pieced_text(std::move(whole));
    return;
  }
  replace_placeholder_by_text(placeholder,
                              replacement == &value ? std::move(value) : std::move(formatted));
}

void pieced_text::replace_placeholder_by_text(const std::wstring& placeholder, std::wstring text) {
  const std::vector<size_t> starts = match_starts(placeholder);
  if (starts.empty()) return;
  std::vector<std::shared_ptr<const text_source>> inserted;
  if (!text.empty())
    inserted.push_back(std::make_shared<const text_source>(std::move(text), false));
  replace_matches(starts, placeholder.size(), std::move(inserted));
}

void pieced_text::replace_placeholder_by_parts(const std::wstring& placeholder, size_t count,
                                               const std::function<std::wstring(size_t)>& part) {
  // The text is kept in chunks of about this many characters: a long value then needs no
  // growing buffer, which for a moment would hold it up to three times over.
  constexpr size_t kChunk = 1 << 16;
  std::vector<std::shared_ptr<const text_source>> chunks;
  std::wstring chunk;
  auto close_chunk = [&] {
    if (chunk.empty()) return;
    if (chunk.capacity() > chunk.size() + chunk.size() / 4) chunk.shrink_to_fit();
    chunks.push_back(std::make_shared<const text_source>(std::move(chunk), false));
    chunk = std::wstring();
  };
  const bool literal = literal_parts(placeholder, count, part, [&](const std::wstring& text) {
    if (!chunk.empty() && chunk.size() + text.size() > kChunk) close_chunk();
    // A long value fills whole chunks: their room is taken at once.
    if (chunk.empty() && !chunks.empty()) chunk.reserve(std::max(kChunk, text.size()));
    chunk += text;
  });
  if (literal) {
    close_chunk();
    const std::vector<size_t> starts = match_starts(placeholder);
    if (!starts.empty()) replace_matches(starts, placeholder.size(), std::move(chunks));
    return;
  }
  chunks.clear();
  std::wstring value;
  for (size_t i = 0; i < count; ++i) value += part(i);
  replace_placeholder(placeholder, std::move(value));
}

namespace {

// Appends the text of bytes of an encoded text that reads back, taking them as they are.
bool append_disk_part(std::string_view bytes, encoded_text& text) {
  // The bytes of an LF, CR LF, can only end them; round_trip takes none.
  const bool line_end = bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n";
  if (line_end) bytes.remove_suffix(2);
  const std::optional<round_trip_facts> facts = round_trip(bytes);
  if (!facts) return false;
  text.append_round_trip(bytes, *facts);
  if (line_end) text.append(L"\n");
  return true;
}

// value read as a format for placeholder, a part at a time as formatted_part reads parts, in its
// disk form: the parts end after each ">" and LF (bytes no two-byte character holds), and only
// those with a "$" or backslash byte are decoded. Nothing when a part cannot be read on its own.
std::optional<encoded_text> formatted_encoded(const std::wstring& placeholder,
                                              const encoded_text& value) {
  if (!value.reads_back()) return std::nullopt;
  const std::string_view bytes = value.bytes();
  encoded_text formatted;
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
    const std::optional<std::wstring> text = formatted_part(placeholder, text_from_disk(part));
    if (!text) return std::nullopt;
    formatted.append(*text);
  }
  return formatted;
}

}  // namespace

void pieced_text::replace_placeholder(const std::wstring& placeholder, const encoded_text& value) {
  // A literal placeholder is replaced by the value itself unless the value is read as a format.
  if (!is_literal_placeholder(placeholder)) {
    replace_placeholder(placeholder, value.str());
    return;
  }
  std::optional<encoded_text> formatted;
  if (value.has_format()) {
    formatted = formatted_encoded(placeholder, value);
    if (!formatted) {
      replace_placeholder(placeholder, value.str());
      return;
    }
  }
  const std::vector<size_t> starts = match_starts(placeholder);
  if (starts.empty()) return;
  std::vector<std::shared_ptr<const text_source>> inserted;
  if (formatted && !formatted->empty()) {
    inserted.push_back(std::make_shared<const text_source>(std::move(*formatted)));
  } else if (!formatted && !value.empty()) {
    inserted.push_back(std::make_shared<const text_source>(&value));
  }
  replace_matches(starts, placeholder.size(), std::move(inserted));
}

void pieced_text::replace_placeholder_by_disk_parts(
    const std::wstring& placeholder, size_t count,
    const std::function<const encoded_text&(size_t)>& part) {
  bool plain = is_literal_placeholder(placeholder);
  for (size_t i = 0; plain && i < count; ++i) plain = !part(i).has_format();
  if (!plain) {
    replace_placeholder_by_parts(placeholder, count, [&part](size_t i) { return part(i).str(); });
    return;
  }
  const std::vector<size_t> starts = match_starts(placeholder);
  if (starts.empty()) return;
  // The bytes are kept in chunks of about this size, for the reason replace_placeholder_by_parts
  // keeps its text in chunks.
  constexpr size_t kChunkBytes = 1 << 17;
  std::vector<std::shared_ptr<const text_source>> chunks;
  encoded_text chunk;
  auto close_chunk = [&] {
    if (chunk.empty()) return;
    chunk.shrink_to_fit();
    chunks.push_back(std::make_shared<const text_source>(std::move(chunk)));
    chunk = encoded_text();
  };
  for (size_t i = 0; i < count; ++i) {
    const encoded_text& p = part(i);
    if (!chunk.empty() && chunk.bytes().size() + p.bytes().size() > kChunkBytes) close_chunk();
    chunk.append(p);
  }
  close_chunk();
  replace_matches(starts, placeholder.size(), std::move(chunks));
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

std::string pieced_text::disk_bytes() const {
  std::string storage;
  std::string bytes;
  for (const std::string_view piece : disk_pieces(storage)) bytes += piece;
  return bytes;
}

std::vector<std::string_view> pieced_text::disk_pieces(std::string& storage) const {
  // The bytes of the pieces that the sources do not keep go to storage one after another;
  // their views are taken once storage is complete, as it may move while it grows.
  std::vector<std::optional<std::string_view>> kept;
  kept.reserve(pieces_.size());
  size_t unkept = 0;
  for (const piece& p : pieces_) {
    kept.push_back(p.source->disk_view(p.begin, p.end));
    if (!kept.back()) unkept += p.end - p.begin;
  }
  storage.clear();
  storage.reserve(2 * unkept);
  std::vector<size_t> ends;
  for (size_t i = 0; i < pieces_.size(); ++i) {
    if (!kept[i]) {
      pieces_[i].source->append_disk_bytes(pieces_[i].begin, pieces_[i].end, storage);
      ends.push_back(storage.size());
    }
  }
  std::vector<std::string_view> views;
  views.reserve(pieces_.size());
  size_t next = 0;
  size_t start = 0;
  for (size_t i = 0; i < pieces_.size(); ++i) {
    if (kept[i]) {
      views.push_back(*kept[i]);
    } else {
      views.push_back(std::string_view(storage).substr(start, ends[next] - start));
      start = ends[next++];
    }
  }
  return views;
}

bool pieced_text::piece_reads_back(size_t index) const {
  const piece& p = pieces_[index];
  return p.source->reads_back(p.begin, p.end);
}

text_in_pieces pieced_text::in_pieces(std::string& storage) const {
  return {disk_pieces(storage), [this](size_t index) { return piece_text(index); }, has_nul(),
          [this](size_t index) { return piece_reads_back(index); }};
}

bool pieced_text::has_nul() const {
  for (const piece& p : pieces_) {
    if (p.source->has_nul(p.begin, p.end)) return true;
  }
  return false;
}

}  // namespace diarygen
