/*
 * Appends code points and wide text to a byte string as UTF-8. Runs of plain ASCII are copied
 * directly, and the rest goes through append_utf8 one character at a time, with U+FFFD in place of
 * what cannot be encoded. A NUL ends the text.
 */
#include "platform/utf8.h"

namespace diarygen {

bool append_utf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // U+00E9 gives 0xC3 from its upper bits and 0xA9 from its low six.
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // Surrogates are not characters in UTF-8; nothing has been appended when this returns false.
    if (code >= 0xD800 && code <= 0xDFFF) return false;
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code <= 0x10FFFF) {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    return false;
  }
  return true;
}

bool append_utf8_text(std::wstring_view text, bool crlf, std::string& out) {
  size_t i = 0;
  while (i < text.size()) {
    // A run of ASCII other than NUL and LF is its own bytes, put in at once.
    size_t end = i;
    while (end < text.size() && text[end] > 0 && text[end] < 0x80 && text[end] != L'\n') ++end;
    if (end > i) {
      const size_t used = out.size();
      out.resize(used + (end - i));
      for (size_t k = i; k < end; ++k) out[used + (k - i)] = static_cast<char>(text[k]);
      i = end;
      continue;
    }
    const wchar_t c = text[i++];
    // What came before the NUL stays in out.
    if (c == L'\0') return false;
    if (crlf && c == L'\n') out += '\r';
    if (!append_utf8(static_cast<char32_t>(c), out)) append_utf8(0xFFFD, out);
  }
  return true;
}

std::string to_utf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  // The result is ignored, so text with a NUL is cut there.
  append_utf8_text(text, false, out);
  return out;
}

}  // namespace diarygen
