#include "text/codec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "text/byte_words.h"

namespace diarygen {

namespace {

// glibc's "CP932" keeps 0x5C as the backslash; "SHIFT_JIS" would turn it into a yen sign.
class converter {
 public:
  converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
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

// The conversion is stateless and a character has at most two bytes, so what the converter
// makes of the byte at a position depends on that byte and the next one only. Each answer is
// asked of the converter once and kept in a table; whole texts are then converted by table
// lookups, with the same result as converting them in one piece. Should the converter ever
// answer in a way this does not expect, the texts are converted in one piece as a whole.
constexpr std::uint32_t kStateMask = 3u << 30;
constexpr std::uint32_t kOneByte = 1u << 30;
constexpr std::uint32_t kTwoBytes = 2u << 30;
constexpr std::uint32_t kBadByte = 3u << 30;
constexpr std::uint32_t kCharMask = 0xFFFFFF;

struct decode_tables {
  std::uint32_t pair[1 << 16] = {};  // by first byte * 256 + next byte
  std::uint32_t last[1 << 8] = {};   // a byte at the end of the text
  bool usable = true;
};

decode_tables& decode_table() {
  static decode_tables tables;
  return tables;
}

// What the converter makes of the bytes at the start of in (one or two bytes): 0 when its
// answer is not one of the expected ones.
std::uint32_t ask_decoder(const unsigned char* bytes, size_t size) {
  char in_bytes[2] = {static_cast<char>(bytes[0]), size > 1 ? static_cast<char>(bytes[1]) : '\0'};
  wchar_t out_char = 0;
  char* in = in_bytes;
  size_t in_left = size;
  char* out = reinterpret_cast<char*>(&out_char);
  size_t out_left = sizeof out_char;
  converter& c = decoder();
  c.reset();
  const bool done = c.convert(in, in_left, out, out_left);
  const int error = done ? 0 : errno;
  c.reset();
  const size_t consumed = size - in_left;
  const bool produced = out_left == 0;
  const auto code = static_cast<std::uint32_t>(out_char);
  if (produced && code <= kCharMask) {
    if (consumed == 1) return kOneByte | code;
    if (consumed == 2) return kTwoBytes | code;
  }
  if (!produced && consumed == 0 && (error == EILSEQ || (error == EINVAL && size == 1))) {
    return kBadByte;
  }
  return 0;
}

// The table entry for the byte at position i of bytes; 0 when the tables cannot be used.
std::uint32_t decode_entry(decode_tables& t, const unsigned char* bytes, size_t i, size_t size) {
  std::uint32_t* slot = i + 1 < size ? &t.pair[(bytes[i] << 8) | bytes[i + 1]] : &t.last[bytes[i]];
  if (*slot == 0) {
    *slot = ask_decoder(bytes + i, i + 1 < size ? 2 : 1);
    if (*slot == 0) t.usable = false;
  }
  return *slot;
}

// Decodes the character at position i of bytes by the tables into c and moves i past it; false
// when the tables cannot be used.
bool decode_next(decode_tables& t, const unsigned char* bytes, size_t& i, size_t size, wchar_t& c) {
  const std::uint32_t e = decode_entry(t, bytes, i, size);
  switch (e & kStateMask) {
    case kOneByte:
      c = static_cast<wchar_t>(e & kCharMask);
      i += 1;
      return true;
    case kTwoBytes:
      c = static_cast<wchar_t>(e & kCharMask);
      i += 2;
      return true;
    case kBadByte:
      c = L'\uFFFD';
      i += 1;
      return true;
    default:
      return false;
  }
}

// Decoding in one piece, the reference the tables follow.
std::wstring decode_whole(std::string_view bytes) {
  // Every byte gives at most one character.
  std::wstring out(bytes.size(), L'\0');
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char* out_ptr = reinterpret_cast<char*>(out.data());
  size_t out_left = out.size() * sizeof(wchar_t);
  converter& c = decoder();
  c.reset();
  while (in_left > 0 && !c.convert(in, in_left, out_ptr, out_left)) {
    if (errno != EILSEQ && errno != EINVAL) break;
    // Skip one byte of the bad sequence and mark it.
    *reinterpret_cast<wchar_t*>(out_ptr) = L'\uFFFD';
    out_ptr += sizeof(wchar_t);
    out_left -= sizeof(wchar_t);
    ++in;
    --in_left;
    c.reset();
  }
  out.resize(out.size() - out_left / sizeof(wchar_t));
  return out;
}

// True when bytes 0x00 to 0x7F decode to U+0000 to U+007F whatever follows them. In code page
// 932 no such byte starts a two-byte character; the converter's answers for each of them,
// followed by bytes of every range and at the end, confirm it before runs of them are copied.
bool ascii_decodes_as_is() {
  static const bool as_is = [] {
    decode_tables& t = decode_table();
    for (unsigned char b = 0; b < 0x80; ++b) {
      for (const unsigned char next : {0x00, 0x41, 0x7f, 0x81, 0xa1, 0xe0, 0xfd, 0xff}) {
        const unsigned char pair[2] = {b, next};
        if (decode_entry(t, pair, 0, 2) != (kOneByte | b)) return false;
      }
      if (decode_entry(t, &b, 0, 1) != (kOneByte | b)) return false;
    }
    return true;
  }();
  return as_is;
}

// Decodes bytes by the tables into out; with crlf, a CR decoded just before an LF is dropped, as
// text mode reads them. False (out in an unspecified state) when the tables cannot be used.
bool decode_by_table(std::string_view bytes, std::wstring& out, bool crlf) {
  decode_tables& t = decode_table();
  if (!t.usable) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  out.resize(size);
  wchar_t* const begin = out.data();
  wchar_t* o = begin;
  const bool ascii = ascii_decodes_as_is();
  // An LF after a CR replaces it; the CR is the character just written.
  auto put_line_feed = [&] {
    if (crlf && o != begin && o[-1] == L'\r') --o;
    *o++ = L'\n';
  };
  constexpr size_t kBlock = 8;
  size_t i = 0;
  while (i < size) {
    if (ascii && i + kBlock <= size) {
      const std::uint64_t word = load_word(b + i);
      if (all_ascii(word) && !has_byte(word, '\n')) {
        for (size_t k = 0; k < kBlock; ++k) o[k] = static_cast<wchar_t>(b[i + k]);
        o += kBlock;
        i += kBlock;
        continue;
      }
    }
    for (const size_t stop = std::min(size, i + kBlock); i < stop;) {
      wchar_t c;
      if (ascii && b[i] < 0x80) {
        c = static_cast<wchar_t>(b[i++]);
      } else if (!decode_next(t, b, i, size, c)) {
        return false;
      }
      if (c == L'\n') {
        put_line_feed();
      } else {
        *o++ = c;
      }
    }
  }
  out.resize(static_cast<size_t>(o - begin));
  return true;
}

// Encoding, one character at a time: for U+0000 to U+FFFF the converter's answer is kept.
constexpr std::uint32_t kMapped = 1u << 30;      // length in bits 16-17, bytes in bits 0-15
constexpr std::uint32_t kUnmappable = 2u << 30;  // written as a character reference
constexpr std::uint32_t kUnusual = 3u << 30;     // asked of the converter every time

std::uint32_t (&encode_table())[1 << 16] {
  static std::uint32_t table[1 << 16] = {};
  return table;
}

// The converter's bytes for c; false when c cannot be represented.
bool ask_encoder(wchar_t c, std::string& bytes) {
  char out_bytes[16];
  char* in = reinterpret_cast<char*>(&c);
  size_t in_left = sizeof c;
  char* out = out_bytes;
  size_t out_left = sizeof out_bytes;
  converter& conv = encoder();
  conv.reset();
  const bool done = conv.convert(in, in_left, out, out_left);
  const int error = done ? 0 : errno;
  conv.reset();
  if (done) {
    bytes.assign(out_bytes, sizeof out_bytes - out_left);
    return true;
  }
  if (error == EILSEQ || error == EINVAL) return false;
  throw std::runtime_error("code page 932 conversion failed");
}

std::uint32_t encode_entry(wchar_t c) {
  std::uint32_t& slot = encode_table()[static_cast<std::uint32_t>(c)];
  if (slot == 0) {
    std::string bytes;
    if (!ask_encoder(c, bytes)) {
      slot = kUnmappable;
    } else if (bytes.size() <= 2) {
      std::uint32_t packed = 0;
      for (unsigned char byte : bytes) packed = (packed << 8) | byte;
      slot = kMapped | static_cast<std::uint32_t>(bytes.size() << 16) | packed;
    } else {
      slot = kUnusual;
    }
  }
  return slot;
}

std::string character_reference(wchar_t c) {
  return "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
}

// True when U+0000 to U+007F are written as the bytes 0x00 to 0x7F, as the converter's answers
// for them say; then these characters need no table look-up.
bool ascii_as_is() {
  static const bool as_is = [] {
    for (wchar_t c = 0; c < 0x80; ++c) {
      if (encode_entry(c) != (kMapped | (1u << 16) | static_cast<std::uint32_t>(c))) return false;
    }
    return true;
  }();
  return as_is;
}

bool char_reads_back(wchar_t c);

// Appends the code page 932 form of text to out; with crlf, every LF byte of it is preceded by
// a CR byte. With reads_back, it is cleared unless reads_back(text) holds.
void append_encoded(std::wstring_view text, std::string& out, bool crlf,
                    bool* reads_back = nullptr) {
  // Two bytes hold any character but a reference, a CR LF pair included.
  size_t used = out.size();
  out.resize(used + 2 * text.size());
  char* o = out.data() + used;
  const bool ascii = ascii_as_is();
  constexpr size_t kBlock = 8;
  // Blocks of ASCII characters other than LF are copied as they are; any other block is
  // written one character at a time.
  size_t i = 0;
  std::uint64_t block;
  while (i < text.size()) {
    if (ascii && i + kBlock <= text.size() && ascii_wide_bytes(text.data() + i, block) &&
        !has_byte(block, '\n')) {
      if (reads_back != nullptr && has_byte(block, 0)) *reads_back = false;
      std::memcpy(o, &block, kBlock);
      o += kBlock;
      i += kBlock;
      continue;
    }
    for (const size_t stop = std::min(text.size(), i + kBlock); i < stop; ++i) {
      const wchar_t c = text[i];
      if (ascii && c >= 0 && c < 0x80) {
        if (reads_back != nullptr && c == L'\0') *reads_back = false;
        if (crlf && c == L'\n') *o++ = '\r';
        *o++ = static_cast<char>(c);
        continue;
      }
      if (reads_back != nullptr && *reads_back && !char_reads_back(c)) *reads_back = false;
      const auto code = static_cast<std::uint32_t>(c);
      const std::uint32_t e = code < (1u << 16) ? encode_entry(c) : kUnusual;
      const auto high = static_cast<char>(e >> 8);
      const auto low = static_cast<char>(e);
      const std::uint32_t length = (e & kStateMask) == kMapped ? (e >> 16) & 3u : 0;
      if (length == 1) {
        if (crlf && low == '\n') *o++ = '\r';
        *o++ = low;
      } else if (length == 2 && high != '\n' && low != '\n') {
        *o++ = high;
        *o++ = low;
      } else {
        std::string bytes;
        if ((e & kStateMask) == kUnmappable || !ask_encoder(c, bytes)) {
          bytes = character_reference(c);
        }
        // Room for these bytes, CRs included, and two for each character still to come.
        used = static_cast<size_t>(o - out.data());
        out.resize(used + 2 * bytes.size() + 2 * (text.size() - i - 1));
        o = out.data() + used;
        for (const char byte : bytes) {
          if (crlf && byte == '\n') *o++ = '\r';
          *o++ = byte;
        }
      }
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
}

// Whether a character's bytes decode to it again, whatever byte follows them: 0 not yet known,
// 1 yes, 2 no.
std::uint8_t (&reads_back_table())[1 << 16] {
  static std::uint8_t table[1 << 16] = {};
  return table;
}

bool ask_reads_back(wchar_t c) {
  decode_tables& t = decode_table();
  const std::uint32_t e = encode_entry(c);
  if ((e & kStateMask) != kMapped || !t.usable) return false;
  const auto code = static_cast<std::uint32_t>(c);
  const unsigned char high = static_cast<unsigned char>(e >> 8);
  const unsigned char low = static_cast<unsigned char>(e);
  switch ((e >> 16) & 3u) {
    case 2: {
      // The tables decode a pair of bytes without looking at the byte after it.
      const unsigned char pair[2] = {high, low};
      return decode_entry(t, pair, 0, 2) == (kTwoBytes | code);
    }
    case 1:
      if (decode_entry(t, &low, 0, 1) != (kOneByte | code)) return false;
      for (unsigned next = 0; next < 256; ++next) {
        const unsigned char pair[2] = {low, static_cast<unsigned char>(next)};
        if (decode_entry(t, pair, 0, 2) != (kOneByte | code)) return false;
      }
      return true;
    default:
      return false;
  }
}

bool char_reads_back(wchar_t c) {
  const auto code = static_cast<std::uint32_t>(c);
  if (code == 0 || code >= (1u << 16)) return false;
  std::uint8_t& slot = reads_back_table()[code];
  if (slot == 0) slot = ask_reads_back(c) ? 1 : 2;
  return slot == 1;
}

// Whether the bytes at a position (one character) read as a character that is written as those
// bytes again and reads back: 0 not yet known, 1 and 2 yes (the character's length), 3 no. By the
// same two bytes as the decoding tables.
struct round_trip_tables {
  std::uint8_t pair[1 << 16] = {};
  std::uint8_t last[1 << 8] = {};
};

round_trip_tables& round_trip_table() {
  static round_trip_tables tables;
  return tables;
}

constexpr std::uint8_t kNoRoundTrip = 3;

std::uint8_t ask_round_trip(const unsigned char* bytes, size_t size) {
  decode_tables& t = decode_table();
  const std::uint32_t decoded = decode_entry(t, bytes, 0, size);
  if (!t.usable) return kNoRoundTrip;
  const auto c = static_cast<wchar_t>(decoded & kCharMask);
  if (c == L'\n' || !char_reads_back(c)) return kNoRoundTrip;
  const std::uint32_t encoded = encode_entry(c);
  const std::uint32_t length = (encoded >> 16) & 3u;
  switch (decoded & kStateMask) {
    case kOneByte:
      return length == 1 && static_cast<unsigned char>(encoded) == bytes[0] ? 1 : kNoRoundTrip;
    case kTwoBytes:
      return length == 2 &&
                     (encoded & 0xFFFFu) == static_cast<std::uint32_t>((bytes[0] << 8) | bytes[1])
                 ? 2
                 : kNoRoundTrip;
    default:
      return kNoRoundTrip;
  }
}

// disk_text_equals decoding one character at a time, so that a text that differs early costs
// little; nothing when the tables cannot be used.
std::optional<bool> streamed_text_equals(std::string_view bytes,
                                         const std::vector<std::wstring_view>& pieces) {
  decode_tables& t = decode_table();
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  size_t i = 0;
  bool usable = t.usable;
  // The next decoded character; false at the end of the bytes or when the tables fail.
  auto next_decoded = [&](wchar_t& c) {
    if (i >= size || !usable) return false;
    usable = decode_next(t, b, i, size, c);
    return usable;
  };
  bool have_pending = false;
  wchar_t pending = 0;
  // The next character of the text as read from disk: CR LF joined, ending at the first NUL.
  auto next_char = [&](wchar_t& c) {
    if (have_pending) {
      c = pending;
      have_pending = false;
    } else if (!next_decoded(c)) {
      return false;
    }
    wchar_t following;
    if (c == L'\r' && next_decoded(following)) {
      if (following == L'\n') {
        c = L'\n';
      } else {
        pending = following;
        have_pending = true;
      }
    }
    return c != L'\0';
  };
  // Runs of bytes that are ASCII but NUL and CR read as themselves: they are compared a block
  // at a time.
  constexpr size_t kBlock = 8;
  const bool ascii = ascii_decodes_as_is();
  auto plain_block = [&](size_t at) {
    const std::uint64_t word = load_word(b + at);
    return all_ascii(word) && !has_byte(word, 0) && !has_byte(word, '\r');
  };
  wchar_t c;
  for (std::wstring_view piece : pieces) {
    size_t k = 0;
    while (k < piece.size()) {
      if (ascii && !have_pending && usable && k + kBlock <= piece.size() && i + kBlock <= size &&
          plain_block(i)) {
        bool same = true;
        for (size_t m = 0; m < kBlock; ++m) same &= piece[k + m] == static_cast<wchar_t>(b[i + m]);
        if (same) {
          k += kBlock;
          i += kBlock;
          continue;
        }
      }
      if (!next_char(c) || c != piece[k]) {
        if (!usable) return std::nullopt;
        return false;
      }
      ++k;
    }
  }
  const bool longer = next_char(c);
  if (!usable) return std::nullopt;
  return !longer;
}

}  // namespace

std::wstring decode_cp932(std::string_view bytes) {
  std::wstring out;
  if (decode_by_table(bytes, out, false)) return out;
  return decode_whole(bytes);
}

std::string encode_cp932(std::wstring_view text) {
  std::string out;
  append_encoded(text, out, false);
  return out;
}

std::wstring text_from_disk(std::string_view bytes) {
  std::wstring text;
  if (decode_by_table(bytes, text, true)) return text;
  text = decode_whole(bytes);
  size_t kept = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    text[kept++] = text[i];
  }
  text.resize(kept);
  return text;
}

std::string text_to_disk(std::wstring_view text) {
  std::string out;
  append_encoded(text, out, true);
  return out;
}

bool append_text_to_disk(std::wstring_view text, std::string& out) {
  bool text_reads_back = true;
  append_encoded(text, out, true, &text_reads_back);
  return text_reads_back;
}

bool ascii_as_its_bytes() {
  static const bool as_is = ascii_as_is() && ascii_decodes_as_is();
  return as_is;
}

std::string crlf_line_ends(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

bool reads_back(std::wstring_view text) {
  // Blocks of ASCII characters other than NUL need no look-up when ASCII is written and read
  // as it is.
  const bool ascii = ascii_as_its_bytes();
  constexpr size_t kBlock = 8;
  size_t i = 0;
  while (i < text.size()) {
    std::uint64_t block;
    if (ascii && i + kBlock <= text.size() && ascii_wide_bytes(text.data() + i, block) &&
        !has_byte(block, 0)) {
      i += kBlock;
      continue;
    }
    for (const size_t stop = std::min(text.size(), i + kBlock); i < stop; ++i) {
      if (!char_reads_back(text[i])) return false;
    }
  }
  return true;
}

std::optional<round_trip_facts> round_trip(std::string_view bytes) {
  // Unless ASCII is written and read as it is, no bytes are taken as they are.
  if (!ascii_as_its_bytes()) return std::nullopt;
  round_trip_tables& t = round_trip_table();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = p + bytes.size();
  size_t chars = 0;
  bool format = false;
  constexpr size_t kBlock = 8;
  while (p < end) {
    if (end - p >= static_cast<std::ptrdiff_t>(kBlock)) {
      const std::uint64_t word = load_word(p);
      if (all_ascii(word) && !has_byte(word, 0) && !has_byte(word, '\n')) {
        format = format || has_byte(word, '$') || has_byte(word, '\\');
        chars += kBlock;
        p += kBlock;
        continue;
      }
    }
    if (*p < 0x80) {
      if (*p == 0 || *p == '\n') return std::nullopt;
      format = format || *p == '$' || *p == '\\';
      ++chars;
      ++p;
      continue;
    }
    // A run of characters that start with a byte above ASCII: none of them is "$" or a
    // backslash, whose bytes are their ASCII ones.
    do {
      std::uint8_t& slot = p + 1 < end ? t.pair[(p[0] << 8) | p[1]] : t.last[p[0]];
      if (slot == 0) slot = ask_round_trip(p, p + 1 < end ? 2 : 1);
      if (slot == kNoRoundTrip) return std::nullopt;
      ++chars;
      p += slot;
    } while (p < end && *p >= 0x80);
  }
  return round_trip_facts{chars, format};
}

bool disk_text_equals(std::string_view bytes, const std::vector<std::wstring_view>& pieces) {
  if (const std::optional<bool> equal = streamed_text_equals(bytes, pieces)) return *equal;
  std::wstring text = text_from_disk(bytes);
  const size_t nul = text.find(L'\0');
  if (nul != std::wstring::npos) text.resize(nul);
  std::wstring_view rest = text;
  for (std::wstring_view piece : pieces) {
    if (rest.substr(0, piece.size()) != piece) return false;
    rest.remove_prefix(piece.size());
  }
  return rest.empty();
}

}  // namespace diarygen
