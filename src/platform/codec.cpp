/*
 * Converts between code page 932 bytes and wide strings through iconv, with one shared descriptor
 * per direction, made on first use. Bad input does not stop a conversion: decoding marks it with
 * U+FFFD, encoding writes a decimal character reference. Reading text decodes first and then drops
 * the CR of each CR LF; writing encodes first and then adds CR before LF. A descriptor holds
 * state, so a conversion begins with a reset and must end before another in the same direction
 * starts.
 */
#include "platform/codec.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace diarygen {

namespace {

// glibc's "CP932" keeps 0x5C as the backslash; "SHIFT_JIS" would turn it into a yen sign.
class converter {
 public:
  converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    // iconv_open signals failure by -1, not null. Throwing here also keeps the destructor from
    // closing that value.
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv_open failed for ") + from + " to " + to);
    }
  }
  ~converter() { iconv_close(cd_); }
  converter(const converter&) = delete;
  converter& operator=(const converter&) = delete;

  // Converts as much as it can; returns false with errno set at the first problem, leaving
  // in and out at the place where it stopped.
  bool convert(char*& in, size_t& in_left, char*& out, size_t& out_left) {
    return iconv(cd_, &in, &in_left, &out, &out_left) != static_cast<size_t>(-1);
  }
  void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t cd_;
};

converter& decoder() {
  static converter c("WCHAR_T", "CP932");
  return c;
}

converter& encoder() {
  static converter c("CP932", "WCHAR_T");
  return c;
}

}  // namespace

std::wstring decode_cp932(std::string_view bytes) {
  // Every byte gives at most one character.
  std::wstring out(bytes.size(), L'\0');
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char* out_ptr = reinterpret_cast<char*>(out.data());
  size_t out_left = out.size() * sizeof(wchar_t);
  converter& c = decoder();
  c.reset();
  while (in_left > 0 && !c.convert(in, in_left, out_ptr, out_left)) {
    // EILSEQ is an invalid sequence, EINVAL one cut off at the end. Each mark uses up one input
    // byte, so it fits in out.
    if (errno != EILSEQ && errno != EINVAL) break;
    // Skip one byte of the bad sequence and mark it.
    *reinterpret_cast<wchar_t*>(out_ptr) = L'\uFFFD';
    out_ptr += sizeof(wchar_t);
    out_left -= sizeof(wchar_t);
    ++in;
    --in_left;
    c.reset();
  }
  // out_left counts bytes: two bytes that gave one kana leave 4 of 8, so the size becomes 1.
  out.resize(out.size() - out_left / sizeof(wchar_t));
  return out;
}

std::string encode_cp932(std::wstring_view text) {
  std::string out(text.size() * 2 + 16, '\0');
  char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(text.data()));
  size_t in_left = text.size() * sizeof(wchar_t);
  size_t used = 0;
  converter& c = encoder();
  c.reset();
  while (in_left > 0) {
    char* out_ptr = out.data() + used;
    size_t out_left = out.size() - used;
    const bool done = c.convert(in, in_left, out_ptr, out_left);
    // Kept as an offset because a resize may move the buffer.
    used = out_ptr - out.data();
    if (done) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else if (errno == EILSEQ || errno == EINVAL) {
      // iconv stops at the character it could not convert, so U+00E9 is read here and becomes
      // "&#233;".
      const auto code = static_cast<unsigned long>(*reinterpret_cast<const wchar_t*>(in));
      const std::string reference = "&#" + std::to_string(code) + ";";
      if (out.size() - used < reference.size()) out.resize(out.size() * 2 + reference.size());
      out.replace(used, reference.size(), reference);
      used += reference.size();
      in += sizeof(wchar_t);
      in_left -= sizeof(wchar_t);
      c.reset();
    } else {
      throw std::runtime_error("code page 932 conversion failed");
    }
  }
  out.resize(used);
  return out;
}

std::wstring text_from_disk(std::string_view bytes) {
  std::wstring text = decode_cp932(bytes);
  size_t kept = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before LF goes; a lone CR stays.
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    text[kept++] = text[i];
  }
  text.resize(kept);
  return text;
}

std::string text_to_disk(std::wstring_view text) { return crlf_line_ends(encode_cp932(text)); }

// Works on encoded bytes, since no double-byte character of the code page contains 0x0A. The input
// should have bare LF: an existing CR LF would gain a second CR.
std::string crlf_line_ends(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace diarygen
