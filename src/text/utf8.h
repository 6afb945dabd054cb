// UTF-8 encoding of wide text, for the feed, file names and text files saved in UTF-8.
#ifndef DIARYGEN_TEXT_UTF8_H_
#define DIARYGEN_TEXT_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace diarygen {

// The UTF-8 bytes of text up to its first NUL, without a byte-order mark. A code point that
// UTF-8 cannot carry (a lone surrogate, or one beyond U+10FFFF) becomes U+FFFD.
std::string to_utf8(const std::wstring& text);

// Appends to_utf8(text) to out, with every LF written as CR LF when crlf; false when text holds
// a NUL (nothing from it on is appended).
bool append_utf8_text(std::wstring_view text, bool crlf, std::string& out);

// Appends text as a UTF-8 text file holds it: every LF as CR LF, and a code point UTF-8 cannot
// carry (a lone surrogate, as a file name that is not valid UTF-8 gives) as a numeric character
// reference, as a code page 932 page writes what that code page cannot hold; false when some code
// point was written so.
bool append_utf8_file_text(std::wstring_view text, std::string& out);

// Appends the UTF-8 form of one code point; false when it cannot be encoded.
bool append_utf8(char32_t code, std::string& out);

// Length of the valid UTF-8 sequence at bytes[i], with its code point; 0 when invalid (an
// overlong form, a surrogate, beyond U+10FFFF, or cut off). Inline: every UTF-8 file is read
// through it, a character at a time.
inline size_t utf8_sequence_at(std::string_view bytes, size_t i, char32_t& code) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = byte(i);
  size_t length;
  char32_t min;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > bytes.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace diarygen

#endif  // DIARYGEN_TEXT_UTF8_H_
