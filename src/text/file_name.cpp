#include "text/file_name.h"

#include <cstdint>

#include "text/ascii_runs.h"
#include "text/utf8.h"

namespace diarygen {

namespace {

constexpr char32_t kEscapedByteBase = 0xDC00;

bool is_escaped_byte(char32_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// Length of the valid UTF-8 sequence at bytes[i], with its code point; 0 when invalid.
size_t decode_utf8_at(const std::string& bytes, size_t i, char32_t& code) {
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

}  // namespace

std::string to_file_name(const std::wstring& name) {
  std::string out;
  out.reserve(name.size());
  size_t i = 0;
  while (i < name.size()) {
    // Names are mostly ASCII, which is its own bytes: a run of it is taken at once.
    const size_t used = out.size();
    out.resize(used + name.size() - i);
    const size_t run = ascii_wide_prefix(std::wstring_view(name).substr(i), kNoStops, &out[used]);
    out.resize(used + run);
    i += run;
    if (i == name.size()) break;
    const auto code = static_cast<char32_t>(name[i++]);
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (is_escaped_byte(code)) {
      out += static_cast<char>(code - kEscapedByteBase);
    } else if (!append_utf8(code, out)) {
      append_utf8(0xFFFD, out);
    }
  }
  return out;
}

std::wstring from_file_name(const std::string& bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    char32_t code;
    const size_t length = decode_utf8_at(bytes, i, code);
    if (length == 0) {
      out += static_cast<wchar_t>(kEscapedByteBase + static_cast<unsigned char>(bytes[i]));
      ++i;
    } else {
      out += static_cast<wchar_t>(code);
      i += length;
    }
  }
  return out;
}

}  // namespace diarygen
