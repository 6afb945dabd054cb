#include "host/text_file.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "host/content_hash.h"
#include "host/file_read.h"
#include "host/file_replace.h"
#include "text/codec.h"
#include "text/plain_paths.h"
#include "text/text_encoding.h"

namespace diarygen {

namespace {

std::wstring up_to_nul(std::wstring text) {
  const size_t nul = text.find(L'\0');
  if (nul != std::wstring::npos) text.resize(nul);
  return text;
}

}  // namespace

status read_text_file(const std::wstring& file_name, std::optional<text_encoding> site_encoding,
                      file_text& file, file_bytes* bytes) {
  file_bytes read_bytes;
  const status read = read_file_bytes(file_name, read_bytes);
  if (read.ok()) file = read_text(read_bytes, site_encoding);
  if (bytes != nullptr) *bytes = read_bytes;
  return read;
}

file_text read_text(std::string_view bytes, std::optional<text_encoding> site_encoding) {
  file_text file = decode_site_file(bytes, site_encoding);
  file.text = up_to_nul(std::move(file.text));
  return file;
}

namespace {

bool same_bytes(std::string_view bytes, const std::vector<std::string_view>& pieces) {
  size_t at = 0;
  for (const std::string_view piece : pieces) {
    if (bytes.size() - at < piece.size() || bytes.compare(at, piece.size(), piece) != 0) {
      return false;
    }
    at += piece.size();
  }
  return at == bytes.size();
}

// True when old_bytes read as text equal the text of content's pieces from first on: the plain
// way, which decodes them.
bool same_text_decoded(std::string_view old_bytes, const text_in_pieces& content, size_t first) {
  std::vector<std::wstring_view> texts;
  for (size_t i = first; i < content.bytes.size(); ++i) texts.push_back(content.text(i));
  if (!is_utf8(content.encoding)) return text_from_disk_equals(old_bytes, texts);
  std::wstring text;
  for (const std::wstring_view piece : texts) text += piece;
  return utf8_text_from_disk_equals(old_bytes, text, content.encoding);
}

// True when old_bytes read as text equal the content. Equal bytes mean equal text unless the
// content itself holds a NUL (the read text stops there); other bytes can still be the same
// text (LF-only line ends), so the old bytes are then decoded, though not those of the leading
// pieces they hold unchanged and that read back as their text (the fast path; the plain build
// decodes them all). A piece ending in CR is decoded all the same, as an LF after it in the old
// bytes would join it.
bool same_text(std::string_view old_bytes, const text_in_pieces& content) {
  if (same_bytes(old_bytes, content.bytes) && !content.has_nul) return true;
  if (kPlainPaths || is_utf8(content.encoding)) return same_text_decoded(old_bytes, content, 0);
  size_t first = 0;
  size_t at = 0;
  if (content.piece_reads_back) {
    while (first < content.bytes.size()) {
      const std::string_view piece = content.bytes[first];
      if (old_bytes.size() - at < piece.size() || old_bytes.compare(at, piece.size(), piece) != 0 ||
          !content.piece_reads_back(first)) {
        break;
      }
      at += piece.size();
      ++first;
    }
    while (at > 0 && old_bytes[at - 1] == '\r') at -= content.bytes[--first].size();
  }
  return same_text_decoded(old_bytes.substr(at), content, first);
}

// True when the file is still the one last recorded, holding bytes of the hash given.
bool recorded_unchanged(const std::wstring& file_name, const file_record* last,
                        const std::string& hash) {
  if (kPlainPaths || last == nullptr || last->hash != hash) return false;
  const std::optional<file_stamp> now = stamp_of(file_name);
  return now && *now == last->stamp;
}

write_outcome write_if_changed(file_access& files, const text_in_pieces& content,
                               const std::wstring& file_name, bool durable, const file_record* last,
                               std::optional<file_record>* made) {
  // Equal bytes are equal text unless the content holds a NUL (see same_text): only then do a
  // record's bytes tell that the file holds the text.
  if (content.has_nul) made = nullptr;
  const std::string hash = made != nullptr ? content_hash(content.bytes) : std::string();
  if (made != nullptr && recorded_unchanged(file_name, last, hash)) {
    write_outcome unread;
    unread.skipped = true;
    *made = *last;
    return unread;
  }
  file_facts facts;
  file_bytes old_bytes;
  write_outcome outcome;
  outcome.read = read_file_bytes(file_name, old_bytes, &facts);
  if (!outcome.read.ok()) {
    // A piece's bytes are empty when its text is.
    outcome.skipped = std::all_of(content.bytes.begin(), content.bytes.end(),
                                  [](std::string_view piece) { return piece.empty(); });
  } else {
    outcome.skipped = same_text(old_bytes, content);
  }
  if (!outcome.skipped) {
    outcome.written = files.replace(file_name, content.bytes, durable, &facts);
  }
  if (made != nullptr) {
    if (outcome.skipped && facts.stamp) {
      *made = file_record{*facts.stamp, hash};
    } else if (!outcome.skipped && outcome.written.ok()) {
      if (const std::optional<file_stamp> stamp = stamp_of(file_name)) {
        *made = file_record{*stamp, hash};
      }
    }
  }
  return outcome;
}

}  // namespace

write_outcome write_text_file(file_access& files, const std::wstring& content,
                              const std::wstring& file_name, bool durable, text_encoding encoding) {
  const std::string bytes = text_to_disk(content, encoding);
  return write_if_changed(files, text_in_pieces::whole(bytes, content, encoding), file_name,
                          durable, nullptr, nullptr);
}

write_outcome write_text_file(file_access& files, const text_in_pieces& content,
                              const std::wstring& file_name, const file_record* last,
                              std::optional<file_record>* made) {
  return write_if_changed(files, content, file_name, false, last, made);
}

}  // namespace diarygen
