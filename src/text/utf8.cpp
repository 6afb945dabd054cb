#include "text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "text/ascii_runs.h"
#include "text/code_points.h"

namespace diarygen {

namespace {

// Writes the UTF-8 form of code at out, which has space for four bytes, and returns the end;
// nullptr when the code point cannot be encoded.
inline char* put_utf8(char32_t code, char* out) {
  if (code < 0x80) {
    *out++ = static_cast<char>(code);
  } else if (code < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code >> 6));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    if (code >= 0xD800 && code <= 0xDFFF) return nullptr;
    *out++ = static_cast<char>(0xE0 | (code >> 12));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code <= 0x10FFFF) {
    *out++ = static_cast<char>(0xF0 | (code >> 18));
    *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    return nullptr;
  }
  return out;
}

}  // namespace

bool append_utf8(char32_t code, std::string& out) {
  char bytes[4];
  const char* end = put_utf8(code, bytes);
  if (end == nullptr) return false;
  out.append(bytes, static_cast<size_t>(end - bytes));
  return true;
}

bool append_utf8_text(std::wstring_view text, bool crlf, std::string& out) {
  // No character takes more than four bytes, an LF written as CR LF two.
  const size_t used = out.size();
  out.resize(used + 4 * text.size());
  char* o = out.data() + used;
  bool whole = true;
  size_t i = 0;
  while (i < text.size()) {
    // A run of ASCII other than NUL and LF is its own bytes.
    const size_t run = ascii_wide_prefix(text.substr(i), {'\0', '\n'}, o);
    o += run;
    i += run;
    if (i == text.size()) break;
    const char32_t c = next_code_point(text, i);
    if (c == U'\0') {
      whole = false;
      break;
    }
    if (crlf && c == U'\n') *o++ = '\r';
    char* end = put_utf8(c, o);
    o = end != nullptr ? end : put_utf8(0xFFFD, o);
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return whole;
}

bool append_utf8_file_text(std::wstring_view text, std::string& out) {
  // The bytes are put together in a buffer on the stack and appended to out a buffer at a time:
  // growing out by each character's bytes, or making room in it ahead (which fills the room
  // with zeros first), costs more than encoding.
  constexpr size_t kBufferSize = 4096;
  constexpr size_t kMostBytes = 16;  // of one character: a reference takes at most 13
  out.reserve(out.size() + text.size() + text.size() / 2);
  char buffer[kBufferSize];
  char* o = buffer;
  bool carried = true;
  size_t i = 0;
  while (i < text.size()) {
    if (static_cast<size_t>(buffer + kBufferSize - o) <= kMostBytes) {
      out.append(buffer, static_cast<size_t>(o - buffer));
      o = buffer;
    }
    // Japanese text is mostly characters beyond ASCII: a run is looked for only at ASCII.
    if (text[i] < 0x80) {
      const size_t room = static_cast<size_t>(buffer + kBufferSize - o) - kMostBytes;
      const size_t run = ascii_wide_prefix(text.substr(i, room), {'\n', kNoStop}, o);
      o += run;
      i += run;
      if (i == text.size() || run == room) continue;
    }
    const char32_t c = next_code_point(text, i);
    if (c == U'\n') {
      *o++ = '\r';
      *o++ = '\n';
    } else if (char* end = put_utf8(c, o)) {
      o = end;
    } else {
      const std::string reference = "&#" + std::to_string(static_cast<std::uint32_t>(c)) + ";";
      o = std::copy(reference.begin(), reference.end(), o);
      carried = false;
    }
  }
  out.append(buffer, static_cast<size_t>(o - buffer));
  return carried;
}

std::string to_utf8(const std::wstring& text) {
  std::string out;
  append_utf8_text(text, false, out);
  return out;
}

}  // namespace diarygen
