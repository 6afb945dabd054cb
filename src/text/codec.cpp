#include "text/codec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "text/ascii_runs.h"
#include "text/code_points.h"
#include "text/plain_paths.h"

namespace diarygen {

namespace {

// What glibc iconv "CP932" answers, as generated when diarygen is built (codec_test.cpp checks
// every answer against iconv).
struct cp932_mapping {
  std::uint16_t bytes;
  std::uint16_t code;
};
#include "cp932_tables.inc"

// The conversion is stateless and a character has at most two bytes, so what the converter
// makes of the byte at a position depends on that byte and the next one only. Every answer is
// kept in a table, filled whole when first used; whole texts are then converted by table
// lookups, with the same result as converting them in one piece. An answer of another kind, or
// ASCII that is not its own bytes, would make the tables wrong: the conversion then fails.
constexpr std::uint32_t kStateMask = 3u << 30;
constexpr std::uint32_t kOneByte = 1u << 30;
constexpr std::uint32_t kTwoBytes = 2u << 30;
constexpr std::uint32_t kBadByte = 3u << 30;
constexpr std::uint32_t kCharMask = 0xFFFFFF;

[[noreturn]] void unexpected_answer() {
  throw std::runtime_error("code page 932 conversion gave an unexpected answer");
}

// The mapping of a sorted table whose key is key, or nullptr.
template <size_t N, typename Key>
const cp932_mapping* find_mapping(const cp932_mapping (&table)[N], std::uint16_t wanted, Key key) {
  const cp932_mapping* end = table + N;
  const cp932_mapping* found = std::lower_bound(
      table, end, wanted, [&](const cp932_mapping& m, std::uint16_t k) { return key(m) < k; });
  return found != end && key(*found) == wanted ? found : nullptr;
}

// What the converter makes of the bytes at the start of bytes (one or two of them).
std::uint32_t ask_decoder(const unsigned char* bytes, size_t size) {
  if (size > 1) {
    const auto pair = static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
    const cp932_mapping* m =
        find_mapping(kCp932Pairs, pair, [](const cp932_mapping& e) { return e.bytes; });
    if (m != nullptr) return kTwoBytes | m->code;
  }
  const std::int32_t single = kCp932SingleBytes[bytes[0]];
  return single < 0 ? kBadByte : kOneByte | static_cast<std::uint32_t>(single);
}

// The converter's bytes for a character from U+0000 to U+FFFF; false when it cannot be
// represented, or when its bytes decode to another character. The converter writes a few
// characters one way only (U+00A5 as the backslash's byte, U+301C WAVE DASH as the bytes of
// U+FF5E): a browser, or diarygen itself, would read them back as that other character, so
// they are written as references like the characters the code page lacks.
bool ask_encoder(std::uint16_t code, std::string& bytes) {
  const cp932_mapping* m =
      find_mapping(kCp932Encodings, code, [](const cp932_mapping& e) { return e.code; });
  if (m == nullptr) return false;
  bytes.clear();
  if (m->bytes > 0xFF) bytes += static_cast<char>(m->bytes >> 8);
  bytes += static_cast<char>(m->bytes);
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::uint32_t decoded = ask_decoder(b, bytes.size());
  return (decoded & kStateMask) == (bytes.size() == 2 ? kTwoBytes : kOneByte) &&
         (decoded & kCharMask) == code;
}

std::string character_reference(unsigned long code) { return "&#" + std::to_string(code) + ";"; }

// The plain way, the one the tables below must agree with: every character asked of the
// converter's answers on its own, a byte that starts none becoming U+FFFD.
std::wstring decode_by_answers(std::string_view bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  std::wstring text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const std::uint32_t e = ask_decoder(b + i, i + 1 < bytes.size() ? 2 : 1);
    i += (e & kStateMask) == kTwoBytes ? 2 : 1;
    text += (e & kStateMask) == kBadByte ? L'\uFFFD' : static_cast<wchar_t>(e & kCharMask);
  }
  return text;
}

// Every CR LF of text joined into an LF, as text mode reads a file.
std::wstring crlf_joined(std::wstring text) {
  size_t kept = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    text[kept++] = text[i];
  }
  text.resize(kept);
  return text;
}

// A character without bytes, above U+FFFF among them, is written as its character reference;
// with crlf, every LF as CR LF.
std::string encode_by_answers(std::wstring_view text, bool crlf) {
  std::string out;
  std::string bytes;
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    const char32_t code = next_code_point(text, i);
    const auto c = static_cast<std::uint32_t>(text[start]);
    if (i - start == 2) {
      out += character_reference(code);
    } else if (c < (1u << 16) && ask_encoder(static_cast<std::uint16_t>(c), bytes)) {
      if (crlf && c == L'\n') out += '\r';
      out += bytes;
    } else {
      out += character_reference(static_cast<unsigned long>(text[start]));
    }
  }
  return out;
}

// Encoding, one character at a time: for U+0000 to U+FFFF the converter's answer is kept.
constexpr std::uint32_t kMapped = 1u << 30;      // length in bits 16-17, bytes in bits 0-15
constexpr std::uint32_t kUnmappable = 2u << 30;  // written as a character reference

// Whether the bytes at a position (one character) read as a character that is written as those
// bytes again and reads back: 1 and 2 yes (the character's length), kNoRoundTrip no.
constexpr std::uint8_t kNoRoundTrip = 3;

// Every table, filled whole when it is made and never changed after: the server's thread
// converts while a build does.
class coding_tables {
 public:
  coding_tables() {
    fill_decoding();
    fill_encoding();
    for (std::uint32_t code = 1; code < (1u << 16); ++code) {
      reads_back_[code] = ask_reads_back(static_cast<wchar_t>(code));
    }
    for (unsigned b = 0; b < 256; ++b) {
      for (unsigned next = 0; next < 256; ++next) {
        const unsigned char pair[2] = {static_cast<unsigned char>(b),
                                       static_cast<unsigned char>(next)};
        pair_round_trip_[(b << 8) | next] = ask_round_trip(pair, 2);
        // The byte alone, at the end of the text.
        if (next == 0) last_round_trip_[b] = ask_round_trip(pair, 1);
      }
    }
  }

  // The decoding entry for the byte at position i of bytes.
  std::uint32_t decoded(const unsigned char* bytes, size_t i, size_t size) const {
    return i + 1 < size ? pair_[(bytes[i] << 8) | bytes[i + 1]] : last_[bytes[i]];
  }

  // Decodes the character at position i of bytes and moves i past it.
  wchar_t next(const unsigned char* bytes, size_t& i, size_t size) const {
    const std::uint32_t e = decoded(bytes, i, size);
    i += (e & kStateMask) == kTwoBytes ? 2 : 1;
    return (e & kStateMask) == kBadByte ? L'\uFFFD' : static_cast<wchar_t>(e & kCharMask);
  }

  // The encoding entry for a character from U+0000 to U+FFFF.
  std::uint32_t encoded(wchar_t c) const { return encode_[static_cast<std::uint32_t>(c)]; }

  // Whether a character's bytes decode to it again, whatever byte follows them.
  bool char_reads_back(wchar_t c) const {
    const auto code = static_cast<std::uint32_t>(c);
    return code < (1u << 16) && reads_back_[code];
  }

  // The round-trip length of the character at position i of bytes, or kNoRoundTrip.
  std::uint8_t round_trip_length(const unsigned char* bytes, size_t i, size_t size) const {
    return i + 1 < size ? pair_round_trip_[(bytes[i] << 8) | bytes[i + 1]]
                        : last_round_trip_[bytes[i]];
  }

 private:
  // Each entry is the answer ask_decoder gives: a pair that is no character of two bytes
  // decodes as its first byte alone. Bytes 0x00 to 0x7F must decode to U+0000 to U+007F
  // whatever follows them, as runs of them are copied: in code page 932 no such byte starts a
  // two-byte character. The answers for each, followed by bytes of every range and at the end,
  // confirm it.
  void fill_decoding() {
    for (unsigned b = 0; b < 256; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      last_[b] = ask_decoder(&byte, 1);
      std::fill(pair_ + (b << 8), pair_ + ((b + 1) << 8), last_[b]);
    }
    for (const cp932_mapping& m : kCp932Pairs) pair_[m.bytes] = kTwoBytes | m.code;
    for (unsigned char b = 0; b < 0x80; ++b) {
      for (const unsigned char next : {0x00, 0x41, 0x7f, 0x81, 0xa1, 0xe0, 0xfd, 0xff}) {
        const unsigned char pair[2] = {b, next};
        if (decoded(pair, 0, 2) != (kOneByte | b)) unexpected_answer();
      }
      if (decoded(&b, 0, 1) != (kOneByte | b)) unexpected_answer();
    }
  }

  // The converter's bytes for each character, but where they decode to another character: the
  // converter writes a few characters one way only (U+00A5 as the backslash's byte, U+301C WAVE
  // DASH as the bytes of U+FF5E), which a browser, or diarygen itself, would read back as that
  // other character, so they are written as references like the characters the code page
  // lacks. U+0000 to U+007F must be written as the bytes 0x00 to 0x7F, as runs of them are
  // copied.
  void fill_encoding() {
    std::fill(std::begin(encode_), std::end(encode_), kUnmappable);
    for (const cp932_mapping& m : kCp932Encodings) {
      const bool two = m.bytes > 0xFF;
      const std::uint32_t read_back = two ? pair_[m.bytes] : last_[m.bytes];
      if (read_back != ((two ? kTwoBytes : kOneByte) | m.code)) continue;
      encode_[m.code] = kMapped | ((two ? 2u : 1u) << 16) | m.bytes;
    }
    for (std::uint32_t c = 0; c < 0x80; ++c) {
      if (encode_[c] != (kMapped | (1u << 16) | c)) unexpected_answer();
    }
  }

  bool ask_reads_back(wchar_t c) const {
    const std::uint32_t e = encoded(c);
    if ((e & kStateMask) != kMapped) return false;
    const auto code = static_cast<std::uint32_t>(c);
    const unsigned char high = static_cast<unsigned char>(e >> 8);
    const unsigned char low = static_cast<unsigned char>(e);
    switch ((e >> 16) & 3u) {
      case 2: {
        // The tables decode a pair of bytes without looking at the byte after it.
        const unsigned char pair[2] = {high, low};
        return decoded(pair, 0, 2) == (kTwoBytes | code);
      }
      case 1:
        if (decoded(&low, 0, 1) != (kOneByte | code)) return false;
        for (unsigned next = 0; next < 256; ++next) {
          const unsigned char pair[2] = {low, static_cast<unsigned char>(next)};
          if (decoded(pair, 0, 2) != (kOneByte | code)) return false;
        }
        return true;
      default:
        return false;
    }
  }

  std::uint8_t ask_round_trip(const unsigned char* bytes, size_t size) const {
    const std::uint32_t d = decoded(bytes, 0, size);
    const auto c = static_cast<wchar_t>(d & kCharMask);
    if (c == L'\n' || !char_reads_back(c)) return kNoRoundTrip;
    const std::uint32_t e = encoded(c);
    const std::uint32_t length = (e >> 16) & 3u;
    switch (d & kStateMask) {
      case kOneByte:
        return length == 1 && static_cast<unsigned char>(e) == bytes[0] ? 1 : kNoRoundTrip;
      case kTwoBytes:
        return length == 2 &&
                       (e & 0xFFFFu) == static_cast<std::uint32_t>((bytes[0] << 8) | bytes[1])
                   ? 2
                   : kNoRoundTrip;
      default:
        return kNoRoundTrip;
    }
  }

  std::uint32_t pair_[1 << 16];  // by first byte * 256 + next byte
  std::uint32_t last_[1 << 8];   // a byte at the end of the text
  std::uint32_t encode_[1 << 16];
  bool reads_back_[1 << 16] = {};  // NUL reads back as none
  std::uint8_t pair_round_trip_[1 << 16];
  std::uint8_t last_round_trip_[1 << 8];
};

// Made on first use, which C++ makes safe from any thread: every other use only reads them.
const coding_tables& tables() {
  static const coding_tables made;
  return made;
}

// Decodes bytes as text mode reads them: a CR decoded just before an LF is dropped.
std::wstring decode(std::string_view bytes) {
  if constexpr (kPlainPaths) return crlf_joined(decode_by_answers(bytes));
  const coding_tables& t = tables();
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  std::wstring out(size, L'\0');
  wchar_t* const begin = out.data();
  wchar_t* o = begin;
  size_t i = 0;
  while (i < size) {
    if (b[i] < 0x80 && b[i] != '\n') {
      const size_t run = ascii_prefix(bytes.substr(i), {'\n', kNoStop});
      o = std::copy(b + i, b + i + run, o);
      i += run;
      continue;
    }
    const wchar_t c = t.next(b, i, size);
    // An LF after a CR replaces it; the CR is the character just written.
    if (c == L'\n' && o != begin && o[-1] == L'\r') --o;
    *o++ = c;
  }
  out.resize(static_cast<size_t>(o - begin));
  return out;
}

// The code page 932 bytes of c, or its character reference. No character beyond U+FFFF has
// bytes.
std::string_view encoded_char(const coding_tables& t, wchar_t c, char (&two)[2],
                              std::string& longer) {
  if (static_cast<std::uint32_t>(c) < (1u << 16)) {
    const std::uint32_t e = t.encoded(c);
    if ((e & kStateMask) == kMapped) {
      const size_t length = (e >> 16) & 3u;
      two[0] = static_cast<char>(e >> 8);
      two[1] = static_cast<char>(e);
      return std::string_view(two + 2 - length, length);
    }
  }
  longer = character_reference(static_cast<unsigned long>(c));
  return longer;
}

bool text_reads_back(const coding_tables& t, std::wstring_view text) {
  // ASCII other than NUL reads back, as the coding tables make sure.
  size_t i = 0;
  while (i < text.size()) {
    i += ascii_wide_prefix(text.substr(i), {'\0', kNoStop}, nullptr);
    if (i < text.size() && !t.char_reads_back(text[i++])) return false;
  }
  return true;
}

// Appends the code page 932 form of text to out; with crlf, every LF byte of it is preceded by
// a CR byte. With reads_back, it is cleared unless reads_back(text) holds.
void append_encoded(std::wstring_view text, std::string& out, bool crlf,
                    bool* reads_back = nullptr) {
  const coding_tables& t = tables();
  if constexpr (kPlainPaths) {
    out += encode_by_answers(text, crlf);
    if (reads_back != nullptr) *reads_back = text_reads_back(t, text);
    return;
  }
  // Two bytes hold any character but a reference, a CR LF pair included.
  size_t used = out.size();
  out.resize(used + 2 * text.size());
  char* o = out.data() + used;
  size_t i = 0;
  while (i < text.size()) {
    const size_t run = ascii_wide_prefix(text.substr(i), {'\n', '\0'}, o);
    o += run;
    i += run;
    if (i == text.size()) break;
    const wchar_t c = text[i];
    if (reads_back != nullptr && *reads_back && !t.char_reads_back(c)) *reads_back = false;
    char two[2];
    std::string longer;
    const size_t start = i;
    const char32_t code = next_code_point(text, i);
    std::string_view bytes;
    if (i - start == 2) {
      // A pair of surrogates (UTF-16): one character beyond U+FFFF, which has no bytes.
      longer = character_reference(code);
      bytes = longer;
    } else {
      bytes = encoded_char(t, c, two, longer);
    }
    if (bytes.size() > 2) {
      // Room for these bytes, CRs included, and two for each character still to come, grown by
      // half at least, so that a text of many references stays linear.
      used = static_cast<size_t>(o - out.data());
      const size_t needed = used + 2 * bytes.size() + 2 * (text.size() - i);
      if (needed > out.size()) out.resize(std::max(needed, out.size() + out.size() / 2));
      o = out.data() + used;
    }
    for (const char byte : bytes) {
      if (crlf && byte == '\n') *o++ = '\r';
      *o++ = byte;
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
}

}  // namespace

size_t cp932_decodable_prefix(std::string_view bytes) {
  const coding_tables& t = tables();
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  size_t i = 0;
  while (i < size) {
    if (b[i] < 0x80) {
      i += ascii_prefix(bytes.substr(i), kNoStops);
      continue;
    }
    const std::uint32_t e = t.decoded(b, i, size);
    if ((e & kStateMask) == kBadByte) return i;
    i += (e & kStateMask) == kTwoBytes ? 2 : 1;
  }
  return size;
}

std::string encode_cp932(std::wstring_view text) {
  std::string out;
  append_encoded(text, out, false);
  return out;
}

std::wstring text_from_disk(std::string_view bytes) { return decode(bytes); }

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

bool reads_back(std::wstring_view text) { return text_reads_back(tables(), text); }

std::optional<round_trip_facts> round_trip(std::string_view bytes) {
  const coding_tables& t = tables();
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  round_trip_facts facts;
  size_t i = 0;
  while (i < size) {
    if (b[i] < 0x80) {
      if (!take_ascii_run(bytes, i, facts)) return std::nullopt;
      continue;
    }
    // A run of characters that start with a byte above ASCII: none of them is "$" or a
    // backslash, whose bytes are their ASCII ones.
    do {
      const std::uint8_t length = t.round_trip_length(b, i, size);
      if (length == kNoRoundTrip) return std::nullopt;
      ++facts.chars;
      i += length;
    } while (i < size && b[i] >= 0x80);
  }
  return facts;
}

bool text_from_disk_equals(std::string_view bytes, const std::vector<std::wstring_view>& pieces) {
  if constexpr (kPlainPaths) {
    std::wstring text = text_from_disk(bytes);
    text.resize(std::min(text.size(), text.find(L'\0')));
    std::wstring joined;
    for (const std::wstring_view piece : pieces) joined += piece;
    return text == joined;
  }
  const coding_tables& t = tables();
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  size_t i = 0;
  bool have_pending = false;
  wchar_t pending = 0;
  // The next character of the text as read from disk: CR LF joined, ending at the first NUL.
  auto next_char = [&](wchar_t& c) {
    if (have_pending) {
      c = pending;
      have_pending = false;
    } else if (i < size) {
      c = t.next(b, i, size);
    } else {
      return false;
    }
    if (c == L'\r' && i < size) {
      const wchar_t following = t.next(b, i, size);
      if (following == L'\n') {
        c = L'\n';
      } else {
        pending = following;
        have_pending = true;
      }
    }
    return c != L'\0';
  };
  wchar_t c;
  for (std::wstring_view piece : pieces) {
    size_t k = 0;
    while (k < piece.size()) {
      // ASCII bytes but NUL and CR read as themselves.
      if (!have_pending && i < size && b[i] < 0x80) {
        const size_t run = ascii_prefix(bytes.substr(i, piece.size() - k), {'\0', '\r'});
        if (!std::equal(b + i, b + i + run, piece.begin() + k)) return false;
        i += run;
        k += run;
        if (run > 0) continue;
      }
      if (!next_char(c) || c != piece[k]) return false;
      ++k;
    }
  }
  return !next_char(c);
}

}  // namespace diarygen
