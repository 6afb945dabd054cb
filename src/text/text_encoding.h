// The two encodings a text file may be saved in, detected from its bytes: code page 932, the
// encoding of the site's own files, and UTF-8, the one editors on Linux save in.
#ifndef DIARYGEN_TEXT_TEXT_ENCODING_H_
#define DIARYGEN_TEXT_TEXT_ENCODING_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/codec.h"

namespace diarygen {

// UTF-8 with the byte-order mark is kept apart, so that a file read with it is written with it.
enum class text_encoding { cp932, utf8, utf8_with_mark };

inline bool is_utf8(text_encoding encoding) { return encoding != text_encoding::cp932; }

// The bytes a file in encoding begins with: the byte-order mark for utf8_with_mark, else none.
inline std::string_view byte_order_mark(text_encoding encoding) {
  return encoding == text_encoding::utf8_with_mark ? "\xEF\xBB\xBF" : "";
}

// UTF-8 with the mark when bytes begin with the byte-order mark; UTF-8 when they are valid UTF-8
// holding a character of three or four bytes; code page 932 otherwise. Japanese text in UTF-8
// always holds one (kana, kanji and full-width signs take three bytes), while no code page 932 text
// of ASCII and half-width katakana can: those bytes are below 0xE0, where a three-byte sequence
// begins.
text_encoding file_encoding(std::string_view bytes);

// The encoding a file is read in on a site whose config.txt names site_encoding (none when it
// names none): UTF-8 with the mark when bytes begin with the byte-order mark, the site's encoding
// when it names one, and file_encoding(bytes) otherwise.
text_encoding file_encoding(std::string_view bytes, std::optional<text_encoding> site_encoding);

// A text file as decoded: its text, with text mode line ends and without the byte-order mark, and
// how it was read.
struct file_text {
  std::wstring text;
  text_encoding encoding = text_encoding::cp932;
  std::optional<size_t> bad_line;  // the first line (from 1) with bytes that did not decode
};

// Decodes the bytes of a file read in encoding; what does not decode becomes U+FFFD.
file_text decode_text_file(std::string_view bytes, text_encoding encoding);

// The bytes of a file decoded as a run reads them: in file_encoding(bytes, site_encoding). Bytes
// that decode in neither encoding on a site that names none (a file of both: a UTF-8 line added
// to a code page 932 file, or a stray byte in a UTF-8 one) are read in the encoding in which more
// of their beginning decodes, so that their bad line is where the file leaves its encoding.
file_text decode_site_file(std::string_view bytes, std::optional<text_encoding> site_encoding);
// The same when file_encoding(bytes, site_encoding) is known already.
file_text decode_site_file(std::string_view bytes, std::optional<text_encoding> site_encoding,
                           text_encoding encoding);

// UTF-8 text mode: every LF becomes CR LF. A code point UTF-8 cannot carry (a lone surrogate,
// as a file name that is not valid UTF-8 gives) is written as a numeric character reference,
// as a code page 932 page writes what that code page cannot hold.
std::string text_to_utf8_disk(std::wstring_view text);

// text_to_disk or text_to_utf8_disk, the latter after the byte-order mark for utf8_with_mark.
std::string text_to_disk(std::wstring_view text, text_encoding encoding);

// Appends text_to_disk(text, encoding) to out without the byte-order mark; true when every
// character of text is written as bytes that read back as it: reads_back (codec.h) in code page
// 932, and in UTF-8 when none is NUL or written as a reference.
bool append_text_to_disk(std::wstring_view text, text_encoding encoding, std::string& out);

// The text of bytes saved in encoding as text mode reads it (every CR LF becomes LF; no byte-order
// mark is skipped); what does not decode becomes U+FFFD.
std::wstring text_from_disk(std::string_view bytes, text_encoding encoding);

// round_trip(bytes) (codec.h) in encoding. UTF-8 bytes that hold no LF round-trip when they are
// valid UTF-8 without NUL: each of their characters is written as the very bytes it is read from.
std::optional<round_trip_facts> round_trip(std::string_view bytes, text_encoding encoding);

// True when bytes read as a file in the UTF-8 encoding (its text up to the first NUL, after the
// byte-order mark that utf8_with_mark needs) equal text.
bool utf8_text_from_disk_equals(std::string_view bytes, std::wstring_view text,
                                text_encoding encoding);

}  // namespace diarygen

#endif  // DIARYGEN_TEXT_TEXT_ENCODING_H_
