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
// overlong form, a surrogate, beyond U+10FFFF, or cut off).
size_t utf8_sequence_at(std::string_view bytes, size_t i, char32_t& code);

}  // namespace diarygen

#endif  // DIARYGEN_TEXT_UTF8_H_
