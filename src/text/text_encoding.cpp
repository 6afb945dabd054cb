#include "text/text_encoding.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "text/ascii_runs.h"
#include "text/code_points.h"
#include "text/codec.h"
#include "text/utf8.h"

namespace diarygen {

namespace {

const std::string_view kByteOrderMark = byte_order_mark(text_encoding::utf8_with_mark);

bool starts_with_mark(std::string_view bytes) {
  return bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark;
}

// The line (from 1) that position of text lies on.
size_t line_at(std::wstring_view text, size_t position) {
  return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + position, L'\n'));
}

// Decodes UTF-8 bytes in text mode; bad_at gets where the first character that did not decode
// lies in the text.
std::wstring decode_utf8_text(std::string_view bytes, std::optional<size_t>& bad_at) {
  // No byte gives more than one wide character (a four-byte sequence gives two in UTF-16), so
  // the text is written into room for as many as there are bytes.
  std::wstring text(bytes.size(), L'\0');
  size_t used = 0;
  size_t i = 0;
  while (i < bytes.size()) {
    const size_t run = ascii_prefix(bytes.substr(i), {'\n', kNoStop});
    std::copy(bytes.begin() + i, bytes.begin() + i + run, text.begin() + used);
    used += run;
    i += run;
    if (i == bytes.size()) break;
    char32_t code = 0;
    const size_t length = utf8_sequence_at(bytes, i, code);
    if (length == 0) {
      if (!bad_at) bad_at = used;
      text[used++] = L'\uFFFD';
      ++i;
      continue;
    }
    if (code == U'\n' && used > 0 && text[used - 1] == L'\r') --used;
    used = put_code_point(code, text, used);
    i += length;
  }
  text.resize(used);
  return text;
}

// How many bytes at the start of bytes are valid UTF-8; long_character tells whether they hold a
// character of three or four bytes.
size_t utf8_decodable_prefix(std::string_view bytes, bool& long_character) {
  long_character = false;
  size_t i = 0;
  while (i < bytes.size()) {
    // Japanese text is mostly characters beyond ASCII: the run is looked for only at ASCII.
    if (static_cast<unsigned char>(bytes[i]) < 0x80) i += ascii_prefix(bytes.substr(i), kNoStops);
    if (i == bytes.size()) break;
    char32_t code = 0;
    const size_t length = utf8_sequence_at(bytes, i, code);
    if (length == 0) return i;
    long_character = long_character || length >= 3;
    i += length;
  }
  return bytes.size();
}

}  // namespace

text_encoding file_encoding(std::string_view bytes, std::optional<text_encoding> site_encoding) {
  if (starts_with_mark(bytes)) return text_encoding::utf8_with_mark;
  if (site_encoding) return *site_encoding;
  return file_encoding(bytes);
}

file_text decode_site_file(std::string_view bytes, std::optional<text_encoding> site_encoding) {
  return decode_site_file(bytes, site_encoding, file_encoding(bytes, site_encoding));
}

file_text decode_site_file(std::string_view bytes, std::optional<text_encoding> site_encoding,
                           text_encoding encoding) {
  file_text file = decode_text_file(bytes, encoding);
  // The rule reads every file that is not valid UTF-8 in code page 932.
  bool long_character = false;
  if (file.bad_line && encoding == text_encoding::cp932 && !site_encoding &&
      utf8_decodable_prefix(bytes, long_character) > cp932_decodable_prefix(bytes)) {
    file = decode_text_file(bytes, text_encoding::utf8);
  }
  return file;
}

text_encoding file_encoding(std::string_view bytes) {
  if (starts_with_mark(bytes)) return text_encoding::utf8_with_mark;
  bool long_character = false;
  if (utf8_decodable_prefix(bytes, long_character) < bytes.size()) return text_encoding::cp932;
  return long_character ? text_encoding::utf8 : text_encoding::cp932;
}

file_text decode_text_file(std::string_view bytes, text_encoding encoding) {
  file_text file;
  file.encoding = encoding;
  std::optional<size_t> bad_at;
  if (is_utf8(encoding)) {
    if (starts_with_mark(bytes)) bytes.remove_prefix(kByteOrderMark.size());
    file.text = decode_utf8_text(bytes, bad_at);
  } else {
    // Code page 932 has no U+FFFD: there is one only where bytes did not decode.
    file.text = text_from_disk(bytes);
    const size_t bad = file.text.find(L'\uFFFD');
    if (bad != std::wstring::npos) bad_at = bad;
  }
  if (bad_at) file.bad_line = line_at(file.text, *bad_at);
  return file;
}

std::string text_to_utf8_disk(std::wstring_view text) {
  std::string out;
  append_utf8_file_text(text, out);
  return out;
}

std::string text_to_disk(std::wstring_view text, text_encoding encoding) {
  switch (encoding) {
    case text_encoding::cp932:
      return text_to_disk(text);
    case text_encoding::utf8:
      return text_to_utf8_disk(text);
    case text_encoding::utf8_with_mark:
      break;
  }
  return std::string(kByteOrderMark) + text_to_utf8_disk(text);
}

bool append_text_to_disk(std::wstring_view text, text_encoding encoding, std::string& out) {
  if (!is_utf8(encoding)) return append_text_to_disk(text, out);
  const bool carried = append_utf8_file_text(text, out);
  return carried && text.find(L'\0') == std::wstring_view::npos;
}

std::wstring text_from_disk(std::string_view bytes, text_encoding encoding) {
  if (!is_utf8(encoding)) return text_from_disk(bytes);
  std::optional<size_t> bad_at;
  return decode_utf8_text(bytes, bad_at);
}

std::optional<round_trip_facts> round_trip(std::string_view bytes, text_encoding encoding) {
  if (!is_utf8(encoding)) return round_trip(bytes);
  round_trip_facts facts;
  size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      if (!take_ascii_run(bytes, i, facts)) return std::nullopt;
      continue;
    }
    char32_t code = 0;
    const size_t length = utf8_sequence_at(bytes, i, code);
    if (length == 0) return std::nullopt;
    // In UTF-16 a character beyond U+FFFF takes two wide characters.
    facts.chars += kWideTextIsUtf16 && code > 0xFFFF ? 2 : 1;
    i += length;
  }
  return facts;
}

bool utf8_text_from_disk_equals(std::string_view bytes, std::wstring_view text,
                                text_encoding encoding) {
  if (encoding == text_encoding::utf8_with_mark) {
    if (!starts_with_mark(bytes)) return false;
    bytes.remove_prefix(kByteOrderMark.size());
  }
  std::optional<size_t> bad_at;
  std::wstring old_text = decode_utf8_text(bytes, bad_at);
  const size_t nul = old_text.find(L'\0');
  if (nul != std::wstring::npos) old_text.resize(nul);
  return old_text == text;
}

}  // namespace diarygen
