/*
 * Converts names between wide strings and bytes, and classifies names by their first and last
 * characters. The two conversions share one escape base: what from_file_name adds to an
 * undecodable byte, to_file_name subtracts, so the two must change together. No state is kept
 * between calls.
 */
#include "text/file_name.h"

#include <cstdint>

#include "text/ascii_runs.h"
#include "text/code_points.h"
#include "text/utf8.h"

namespace diarygen {

namespace {

constexpr char32_t kEscapedByteBase = 0xDC00;

// Starts at 0x80 because a byte below that is valid UTF-8 on its own and needs no escape.
bool is_escaped_byte(char32_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

}  // namespace

std::string to_file_name(const std::wstring& name) {
  std::string out;
  out.reserve(name.size());
  size_t i = 0;
  while (i < name.size()) {
    // Names are mostly ASCII, which is its own bytes: a run of it is taken at once, measured
    // before room is made for it.
    const std::wstring_view rest = std::wstring_view(name).substr(i);
    const size_t run = ascii_wide_prefix(rest, kNoStops, nullptr);
    if (run > 0) {
      const size_t used = out.size();
      out.resize(used + run);
      ascii_wide_prefix(rest.substr(0, run), kNoStops, &out[used]);
      i += run;
    }
    if (i == name.size()) break;
    const char32_t code = next_code_point(name, i);
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (is_escaped_byte(code)) {
      out += static_cast<char>(code - kEscapedByteBase);
    } else if (!append_utf8(code, out)) {
      // A lone surrogate outside the escape range, such as U+D800, ends up here, and such a name
      // does not convert back.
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
    const size_t length = utf8_sequence_at(bytes, i, code);
    if (length == 0) {
      // Byte 0x82 becomes U+DC82; where char is signed, leaving out the unsigned cast would give
      // U+DB82.
      out += static_cast<wchar_t>(kEscapedByteBase + static_cast<unsigned char>(bytes[i]));
      ++i;
    } else {
      append_code_point(code, out);
      i += length;
    }
  }
  return out;
}

bool is_hidden_name(std::wstring_view name) { return !name.empty() && name.front() == L'.'; }

bool is_editor_leftover(std::wstring_view name) {
  if (!name.empty() && name.back() == L'~') return true;
  // The length check keeps a lone "#", which is both first and last, from counting.
  return name.size() >= 2 && name.front() == L'#' && name.back() == L'#';
}

}  // namespace diarygen
