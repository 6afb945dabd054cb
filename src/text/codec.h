// Conversion between wide text and code page 932 (Shift_JIS with the Windows extensions), the
// encoding of every text file, template, page and console line. Any thread may call these at
// any time: the tables they convert by are filled whole on first use and only read after that.
#ifndef DIARYGEN_TEXT_CODEC_H_
#define DIARYGEN_TEXT_CODEC_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/ascii_runs.h"

namespace diarygen {

// How many bytes at the start of bytes decode in code page 932: the position of the first byte
// that does not (a lead byte cut off at the end included), or their size.
size_t cp932_decodable_prefix(std::string_view bytes);

// Encodes wide text in code page 932. A character the code page cannot represent, or whose bytes
// decode to another character (the yen sign U+00A5, whose byte is the backslash's; the wave dash
// U+301C, whose bytes are those of U+FF5E), is written as the numeric character reference "&#" +
// decimal code + ";", so no text is ever lost, cut or changed.
std::string encode_cp932(std::wstring_view text);

// Text mode: bytes on disk to text in memory (decode, then every CR LF becomes LF) and back
// (every LF becomes CR LF, then encode). No byte-order mark is written or skipped. A byte
// sequence that is not valid (or is cut off at the end) decodes to U+FFFD, and decoding goes on
// with the next byte.
std::wstring text_from_disk(std::string_view bytes);
std::string text_to_disk(std::wstring_view text);

// Appends text_to_disk(text) to out; true when reads_back(text) holds.
bool append_text_to_disk(std::wstring_view text, std::string& out);

// True when the text of bytes as read from disk (text_from_disk, up to its first NUL) equals
// the concatenation of pieces. Decodes only as far as the first difference.
bool text_from_disk_equals(std::string_view bytes, const std::vector<std::wstring_view>& pieces);

// True when every character of text is written as bytes that decode to that character again,
// whatever bytes come before (ending on a whole character) or after them: none is NUL or
// written as a character reference. Read back, text_to_disk(text) then gives text, except that
// a CR at its end joins an LF that follows it.
bool reads_back(std::wstring_view text);

// What bytes hold when each of their characters reads back and is written as the very bytes
// it is read from, so that text_to_disk(text_from_disk(bytes)) is bytes again.
struct round_trip_facts {
  size_t chars = 0;         // how many characters the bytes decode to
  bool has_format = false;  // whether one of them is "$" or a backslash
};

// The facts of bytes that hold no LF, when every character of them is as round_trip_facts says;
// none otherwise (and for bytes that end within a character).
std::optional<round_trip_facts> round_trip(std::string_view bytes);

// Adds to facts the run of ASCII bytes at position i of bytes and moves i past it; false when
// none is there to take (the byte at i is NUL or LF). ASCII other than NUL and LF round-trips in
// both encodings, the coding tables make sure of it in code page 932. Inline: both checks run it
// on every line of every entry.
inline bool take_ascii_run(std::string_view bytes, size_t& i, round_trip_facts& facts) {
  const std::string_view run = bytes.substr(i, ascii_prefix(bytes.substr(i), {'\0', '\n'}));
  if (run.empty()) return false;
  facts.has_format = facts.has_format || run.find('$') != run.npos || run.find('\\') != run.npos;
  facts.chars += run.size();
  i += run.size();
  return true;
}

}  // namespace diarygen

#endif  // DIARYGEN_TEXT_CODEC_H_
