#include "text/compact_text.h"

#include <algorithm>
#include <cstdint>

#include "text/ascii_runs.h"
#include "text/utf8.h"

namespace diarygen {

namespace {

// The form of UTF-8 that reaches 31 bits (one to six bytes, the lead byte giving how many),
// with one more form for values from 2^31 on: the byte 0xFE and six bytes of six bits each.
// Surrogates and values beyond U+10FFFF are kept like any other value. Writes at out, which
// has space for seven bytes, and returns the end.
char* put_compact(std::uint32_t value, char* out) {
  if (value < 0x80) {
    *out++ = static_cast<char>(value);
    return out;
  }
  int continuation;
  unsigned char lead;
  if (value < 0x800) {
    continuation = 1, lead = 0xC0;
  } else if (value < 0x10000) {
    continuation = 2, lead = 0xE0;
  } else if (value < 0x200000) {
    continuation = 3, lead = 0xF0;
  } else if (value < 0x4000000) {
    continuation = 4, lead = 0xF8;
  } else if (value < 0x80000000) {
    continuation = 5, lead = 0xFC;
  } else {
    continuation = 6, lead = 0xFE;
  }
  *out++ = static_cast<char>(lead | (continuation == 6 ? 0 : value >> (6 * continuation)));
  for (int i = continuation - 1; i >= 0; --i) {
    *out++ = static_cast<char>(0x80 | ((value >> (6 * i)) & 0x3F));
  }
  return out;
}

size_t compact_length(std::uint32_t value) {
  if (value < 0x80) return 1;
  if (value < 0x800) return 2;
  if (value < 0x10000) return 3;
  if (value < 0x200000) return 4;
  if (value < 0x4000000) return 5;
  if (value < 0x80000000) return 6;
  return 7;
}

}  // namespace

compact_text::compact_text(std::wstring_view text) { append(text); }

void compact_text::append(std::wstring_view text) {
  // Runs of ASCII take one byte a character, measured and copied a run at a time.
  size_t length = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t run = ascii_wide_prefix(text.substr(i), kNoStops, nullptr);
    length += run;
    i += run;
    if (i < text.size()) length += compact_length(static_cast<std::uint32_t>(text[i++]));
  }
  const size_t used = bytes_.size();
  bytes_.resize(used + length);
  size_ += text.size();
  char* out = bytes_.data() + used;
  for (size_t i = 0; i < text.size();) {
    const size_t run = ascii_wide_prefix(text.substr(i), kNoStops, out);
    out += run;
    i += run;
    if (i < text.size()) out = put_compact(static_cast<std::uint32_t>(text[i++]), out);
  }
}

std::wstring compact_text::str() const {
  std::wstring text(size_, L'\0');
  const auto* b = reinterpret_cast<const unsigned char*>(bytes_.data());
  size_t at = 0;
  size_t i = 0;
  while (i < size_) {
    const unsigned char lead = b[at++];
    if (lead < 0x80) {
      // A run of ASCII bytes is a run of characters.
      const size_t run = 1 + ascii_prefix(std::string_view(bytes_).substr(at), kNoStops);
      std::copy(b + at - 1, b + at - 1 + run, text.begin() + static_cast<std::ptrdiff_t>(i));
      i += run;
      at += run - 1;
      continue;
    }
    // Code page 932 text is made of two- and three-byte forms; any other is read in general.
    if (lead < 0xE0) {
      text[i++] = static_cast<wchar_t>(((lead & 0x1F) << 6) | (b[at] & 0x3F));
      at += 1;
      continue;
    }
    if (lead < 0xF0) {
      text[i++] =
          static_cast<wchar_t>(((lead & 0x0F) << 12) | ((b[at] & 0x3F) << 6) | (b[at + 1] & 0x3F));
      at += 2;
      continue;
    }
    // The lead byte's ones before its first zero: the bytes of the character.
    int ones = 1;
    while (ones < 8 && (lead & (0x80 >> ones))) ++ones;
    std::uint32_t value = lead & (0x7F >> ones);
    for (int k = 1; k < ones; ++k) value = (value << 6) | (b[at++] & 0x3F);
    text[i++] = static_cast<wchar_t>(value);
  }
  return text;
}

bool compact_text::append_utf8(bool crlf, std::string& out) const {
  // The compact form of a character that UTF-8 carries is its UTF-8 form. Surrogates (lead byte
  // 0xED) and values from U+110000 on (0xF4 and above) are not carried, nor is a NUL: such texts
  // go the long way.
  for (const char byte : bytes_) {
    const auto b = static_cast<unsigned char>(byte);
    if (b == 0 || b == 0xED || b >= 0xF4) return append_utf8_text(str(), crlf, out);
  }
  if (!crlf) {
    out += bytes_;
    return true;
  }
  size_t start = 0;
  for (size_t lf = bytes_.find('\n'); lf != std::string::npos; lf = bytes_.find('\n', start)) {
    out.append(bytes_, start, lf - start);
    out += "\r\n";
    start = lf + 1;
  }
  out.append(bytes_, start, std::string::npos);
  return true;
}

}  // namespace diarygen
