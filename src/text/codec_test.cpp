#include "text/codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

// The tables are glibc's "CP932", which they are checked against where glibc is.
#if defined(__GLIBC__)
#include <iconv.h>
#endif

namespace diarygen {
namespace {

struct decode_case {
  const char* name;
  std::string bytes;
  std::wstring text;
};

TEST(TextFromDisk, KeepsAsciiAndJapaneseAndMarksBadBytes) {
  const decode_case cases[] = {
      {"ascii with backslash and tilde", "a\\b~", L"a\\b~"},
      {"double-byte kana", "\x82\xa0\x83\x4a", L"\u3042\u30ab"},
      {"half-width katakana", "\xb1", L"\uff71"},
      {"undefined single byte goes on", "a\x80z", L"a\ufffdz"},
      {"lead byte with bad trail byte", "\x82\x20z", L"\ufffd z"},
      {"cut-off lead byte at the end", "ab\x82", L"ab\ufffd"},
      {"NUL is kept", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
      {"utf-8 byte-order mark is not skipped", "\xef\xbb\xbfx", L"\ufffd\uff7b\uff7fx"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_from_disk(c.bytes), c.text) << c.name;
}

TEST(EncodeCp932, WritesUnrepresentableCharactersAsReferences) {
  EXPECT_EQ(encode_cp932(L"a\\~\u65e5\u8a18"), "a\\~\x93\xfa\x8b\x4c");
  EXPECT_EQ(encode_cp932(L"x\u00e9y\U0001F600z"), "x&#233;y&#128512;z");
  // Characters whose bytes read back as others: the yen sign, the overline, the wave dash; the
  // characters they would read back as keep their bytes.
  EXPECT_EQ(encode_cp932(L"\u00a5100 \u203e \u65c5\u301c\u4eac"),
            "&#165;100 &#8254; \x97\xb7&#12316;\x8b\x9e");
  EXPECT_EQ(encode_cp932(L"\\ ~ \uff5e \u2015"), "\\ ~ \x81\x60 \x81\x5c");
  EXPECT_EQ(encode_cp932(L"\ufffd"), "&#65533;");
  EXPECT_EQ(encode_cp932(L""), "");
}

// What a page in code page 932 says is what was written: a browser reads the bytes of each
// character as that character, or the reference as its number.
TEST(EncodeCp932, EveryCharacterReadsBackOrIsItsReference) {
  for (std::uint32_t code = 0; code < 0x10000; ++code) {
    const std::wstring c(1, static_cast<wchar_t>(code));
    const std::string bytes = encode_cp932(c);
    if (bytes == "&#" + std::to_string(code) + ";") continue;
    ASSERT_EQ(text_from_disk(bytes), c) << code;
  }
}

TEST(EncodeCp932, LongTextIsNeverCut) {
  const std::wstring text(100000, L'\u00e9');  // every character grows to six bytes
  const std::string bytes = encode_cp932(text);
  EXPECT_EQ(bytes.size(), 6u * text.size());
  EXPECT_EQ(bytes.substr(bytes.size() - 6), "&#233;");
}

TEST(TextMode, TranslatesLineEndsBothWays) {
  EXPECT_EQ(text_from_disk("a\r\nb\nc\rd\r\n\r\n"), L"a\nb\nc\rd\n\n");
  EXPECT_EQ(text_to_disk(L"a\nb\n"), "a\r\nb\r\n");
  EXPECT_EQ(text_from_disk(text_to_disk(L"\u65e5\u8a18\n%p\n")), L"\u65e5\u8a18\n%p\n");
}

std::string random_bytes(std::mt19937& random, size_t size) {
  // Lead bytes, trail bytes, CR, LF and NUL, often enough to meet each other.
  static const unsigned char kBytes[] = {0x00, 0x0a, 0x0d, 0x20, 0x41, 0x5c, 0x7e, 0x7f,
                                         0x80, 0x81, 0x82, 0x9f, 0xa0, 0xa1, 0xdf, 0xe0,
                                         0xef, 0xf0, 0xfc, 0xfd, 0xff, 0x40, 0x9e, 0x87};
  std::string bytes;
  for (size_t i = 0; i < size; ++i) {
    bytes +=
        static_cast<char>(random() % 3 == 0 ? random() % 256 : kBytes[random() % sizeof kBytes]);
  }
  return bytes;
}

#if defined(__GLIBC__)
// The converter used in one piece over a whole text, as the codec's results must be.
std::string iconv_whole(const char* to, const char* from, std::string_view in_bytes,
                        size_t unit_out, bool marks_bad_input) {
  iconv_t cd = iconv_open(to, from);
  std::string out(in_bytes.size() * 8 + 16, '\0');
  char* in = const_cast<char*>(in_bytes.data());
  size_t in_left = in_bytes.size();
  char* o = out.data();
  size_t o_left = out.size();
  while (in_left > 0 && iconv(cd, &in, &in_left, &o, &o_left) == static_cast<size_t>(-1)) {
    if (errno != EILSEQ && errno != EINVAL) break;
    const size_t unit_in = marks_bad_input ? 1 : sizeof(wchar_t);
    if (marks_bad_input) {
      const wchar_t mark = L'\uFFFD';
      std::memcpy(o, &mark, unit_out);
    } else {
      wchar_t c;
      std::memcpy(&c, in, sizeof c);
      const std::string reference = "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
      std::memcpy(o, reference.data(), reference.size());
      o += reference.size() - unit_out;
      o_left -= reference.size() - unit_out;
    }
    o += unit_out;
    o_left -= unit_out;
    in += unit_in;
    in_left -= unit_in;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  out.resize(out.size() - o_left);
  return out;
}

std::wstring reference_decode(std::string_view bytes) {
  const std::string out = iconv_whole("WCHAR_T", "CP932", bytes, sizeof(wchar_t), true);
  return std::wstring(reinterpret_cast<const wchar_t*>(out.data()), out.size() / sizeof(wchar_t));
}

std::string reference_encode(std::wstring_view text) {
  return iconv_whole(
      "CP932", "WCHAR_T",
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)),
      0, false);
}

TEST(Cp932Tables, DecodeEveryBytePairAsTheConverterDoesInOnePiece) {
  std::string all_pairs;
  for (int first = 0; first < 256; ++first) {
    for (int next = 0; next < 256; ++next) {
      all_pairs += static_cast<char>(first);
      all_pairs += static_cast<char>(next);
    }
  }
  // Text mode: the decoded text with every CR LF joined, as a second step.
  auto reference_text = [](const std::string& bytes) {
    std::wstring text = reference_decode(bytes);
    std::wstring joined;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
      joined += text[i];
    }
    return joined;
  };
  EXPECT_EQ(text_from_disk(all_pairs), reference_text(all_pairs));
  std::mt19937 random(932);
  for (int round = 0; round < 20000; ++round) {
    const std::string bytes = random_bytes(random, random() % (round % 2 == 0 ? 12 : 40));
    ASSERT_EQ(text_from_disk(bytes), reference_text(bytes)) << round;
  }
}

// The characters from U+0001 to U+FFFF that the converter writes as bytes it reads back as
// another character.
std::vector<wchar_t> one_way_characters() {
  std::vector<wchar_t> found;
  for (wchar_t c = 1; c < 0x10000; ++c) {
    const std::string bytes = reference_encode(std::wstring(1, c));
    if (bytes.rfind("&#", 0) != 0 && reference_decode(bytes) != std::wstring(1, c)) {
      found.push_back(c);
    }
  }
  return found;
}

TEST(Cp932Tables, CharactersWrittenOneWayAreTheNineOfGlibc) {
  // ¢ £ ¥ ¬ — ‖ ‾ − 〜, read back as ￠ ￡ \ ￢ ― ∥ ~ － ～.
  const std::vector<wchar_t> expected = {0x00A2, 0x00A3, 0x00A5, 0x00AC, 0x2014,
                                         0x2016, 0x203E, 0x2212, 0x301C};
  EXPECT_EQ(one_way_characters(), expected);
}

TEST(Cp932Tables, EncodeEveryCharacterAsTheConverterDoesInOnePiece) {
  std::wstring all;
  for (wchar_t c = 0; c < 0x10000; ++c) all += c;
  all += L"\U0001F600\U0010FFFF";
  all += static_cast<wchar_t>(0x110000);
  all += static_cast<wchar_t>(-1);
  // The converter's answer, in one piece between the characters it writes one way only, which
  // are references.
  std::string expected;
  size_t from = 0;
  for (const wchar_t c : one_way_characters()) {
    const size_t at = all.find(c);
    expected += reference_encode(std::wstring_view(all).substr(from, at - from));
    expected += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
    from = at + 1;
  }
  expected += reference_encode(std::wstring_view(all).substr(from));
  EXPECT_EQ(encode_cp932(all), expected);
  // Text mode: every LF becomes CR LF (no byte of a two-byte character is an LF).
  std::string expected_crlf;
  for (const char byte : expected) {
    if (byte == '\n') expected_crlf += '\r';
    expected_crlf += byte;
  }
  EXPECT_EQ(text_to_disk(all), expected_crlf);
  std::string appended = "kept";
  append_text_to_disk(all, appended);
  EXPECT_EQ(appended, "kept" + text_to_disk(all));
}

// The server's thread converts while a build does. Each test runs in a process of its own, so
// here the threads that start at once make the first conversions of the process.
TEST(Cp932Tables, ThreadsStartingAtOnceConvertAsTheConverterDoes) {
  std::string all_pairs;
  for (int first = 0; first < 256; ++first) {
    for (int next = 0; next < 256; ++next) {
      all_pairs += static_cast<char>(first);
      all_pairs += static_cast<char>(next);
    }
  }
  // Every character but those written one way only, which are references.
  const std::vector<wchar_t> one_way = one_way_characters();
  std::wstring all;
  for (wchar_t c = 1; c < 0x10000; ++c) {
    if (std::find(one_way.begin(), one_way.end(), c) == one_way.end()) all += c;
  }
  // Text mode: every CR LF joined.
  const std::wstring read = reference_decode(all_pairs);
  std::wstring decoded;
  for (size_t i = 0; i < read.size(); ++i) {
    if (read[i] != L'\r' || i + 1 == read.size() || read[i + 1] != L'\n') decoded += read[i];
  }
  const std::string encoded = reference_encode(all);
  constexpr int kThreads = 8;
  std::atomic<int> waiting{kThreads};
  std::vector<int> agreed(kThreads, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      --waiting;
      while (waiting > 0) std::this_thread::yield();
      // Half start with decoding, half with encoding.
      const bool decode_first = i % 2 == 0;
      const bool first =
          decode_first ? text_from_disk(all_pairs) == decoded : encode_cp932(all) == encoded;
      const bool second =
          decode_first ? encode_cp932(all) == encoded : text_from_disk(all_pairs) == decoded;
      agreed[i] = first && second && round_trip("\x93\xfa\x8b\x4c") && reads_back(L"\u65e5");
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_TRUE(agreed[i]) << "thread " << i;
}

#endif  // __GLIBC__

// reads_back against its meaning, by the coders the tests above check against the converter.
TEST(ReadsBack, HoldsForCharactersWhoseBytesDecodeToThem) {
  const unsigned char kFollowing[] = {0x00, 0x0a, 0x0d, 0x40, 0x7e, 0x7f, 0x80,
                                      0x81, 0x9f, 0xa1, 0xdf, 0xe0, 0xfc, 0xff};
  size_t reading_back = 0;
  for (std::uint32_t code = 0; code < 0x10000; ++code) {
    const wchar_t c = static_cast<wchar_t>(code);
    const std::string bytes = encode_cp932(std::wstring(1, c));
    bool expected =
        c != L'\0' && bytes.rfind("&#", 0) != 0 && text_from_disk(bytes) == std::wstring(1, c);
    for (const unsigned char next : kFollowing) {
      // A CR and the LF after it are read as one LF, as reads_back says.
      if (c == L'\r' && next == '\n') continue;
      expected = expected && text_from_disk(bytes + static_cast<char>(next))[0] == c;
    }
    ASSERT_EQ(reads_back(std::wstring(1, c)), expected) << std::hex << code;
    reading_back += expected;
  }
  EXPECT_GT(reading_back, 7000u);  // ASCII, kana and the kanji of the code page
  EXPECT_TRUE(reads_back(L"a\r\n\u65e5\uff71"));
  EXPECT_FALSE(reads_back(L"a\U0001F600"));
  EXPECT_TRUE(reads_back(L""));
}

// The text read_text_file gives for bytes.
std::wstring read_text(std::string_view bytes) {
  std::wstring text = text_from_disk(bytes);
  const size_t nul = text.find(L'\0');
  if (nul != std::wstring::npos) text.resize(nul);
  return text;
}

TEST(RoundTrip, TellsTheBytesThatAreWrittenAgainAsTheyAre) {
  struct round_trip_case {
    const char* name;
    std::string bytes;
    bool round_trips;
    size_t chars;
    bool has_format;
  };
  const round_trip_case cases[] = {
      {"empty", "", true, 0, false},
      {"ascii with a CR", "plain text, long enough for a block\r", true, 36, false},
      {"Japanese and half-width kana", "\x93\xfa\x8b\x4c\xb1", true, 3, false},
      {"a trail byte like a backslash is none", "\x83\x5c", true, 1, false},
      {"a backslash", "a\\b", true, 3, true},
      {"a dollar in a block", "price: $5 and more", true, 18, true},
      {"an LF", "a\nb", false, 0, false},
      {"a NUL", std::string("a\0b", 3), false, 0, false},
      {"a bad byte", "a\x80", false, 0, false},
      {"a lead byte cut off", "a\x82", false, 0, false},
      {"a character written with other bytes", "\xed\x40", false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<round_trip_facts> facts = round_trip(c.bytes);
    ASSERT_EQ(facts.has_value(), c.round_trips);
    if (!facts) continue;
    EXPECT_EQ(facts->chars, c.chars);
    EXPECT_EQ(facts->has_format, c.has_format);
  }
}

TEST(RoundTrip, HoldsOnlyForBytesWrittenAgainAsTheyAre) {
  for (unsigned first = 0; first < 256; ++first) {
    for (unsigned next = 0; next < 256; ++next) {
      const std::string bytes = {static_cast<char>(first), static_cast<char>(next)};
      const std::optional<round_trip_facts> facts = round_trip(bytes);
      if (!facts) continue;
      const std::wstring text = text_from_disk(bytes);
      ASSERT_EQ(text_to_disk(text), bytes) << first << " " << next;
      ASSERT_TRUE(reads_back(text)) << first << " " << next;
      ASSERT_EQ(facts->chars, text.size()) << first << " " << next;
      ASSERT_EQ(facts->has_format, text.find_first_of(L"$\\") != std::wstring::npos);
    }
  }
}

TEST(TextFromDiskEquals, AgreesWithDecodingTheWholeFile) {
  struct equals_case {
    const char* name;
    std::string bytes;
    std::vector<std::wstring_view> pieces;
    bool equal;
  };
  const equals_case cases[] = {
      {"same text in pieces", "a\r\nb\x82\xa0", {L"a\n", L"b", L"\u3042"}, true},
      {"LF-only line ends", "a\nb\n", {L"a\nb\n"}, true},
      {"lone CR kept", "a\rb\r", {L"a\rb\r"}, true},
      {"CR CR LF", "\r\r\n", {L"\r\n"}, true},
      {"text ends at NUL", std::string("ab\0cd", 5), {L"ab"}, true},
      {"CR before NUL", std::string("a\r\0", 3), {L"a\r"}, true},
      {"bad byte reads as mark", "a\x80", {L"a\ufffd"}, true},
      {"file longer", "abc", {L"ab"}, false},
      {"file shorter", "ab", {L"ab", L"c"}, false},
      {"different character", "abd", {L"abc"}, false},
      {"empty file, empty text", "", {}, true},
      {"empty file, text", "", {L"x"}, false},
      {"CR LF within a long ASCII run", "abcdefgh\r\nijklmnop", {L"abcdefgh\r\nijklmnop"}, false},
      {"NUL within a long ASCII run",
       std::string("abcdefgh\0ijklmnop", 17),
       {std::wstring_view(L"abcdefgh\0ijklmnop", 17)},
       false},
      {"text up to a NUL within a long run",
       std::string("abcdefghij\0klmnop", 17),
       {L"abcdefghij"},
       true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_from_disk_equals(c.bytes, c.pieces), c.equal) << c.name;
  }
  std::mt19937 random(8);
  for (int round = 0; round < 20000; ++round) {
    // Short mixes of every kind of byte, and longer ASCII runs with a few others among them.
    std::string bytes = random_bytes(random, random() % 10);
    if (round % 2 == 1) {
      bytes = std::string(random() % 40, 'a');
      for (char& byte : bytes) byte = static_cast<char>('a' + random() % 26);
      for (int k = random() % 3; k > 0 && !bytes.empty(); --k) {
        bytes.insert(random() % bytes.size(), random_bytes(random, 1 + random() % 3));
      }
    }
    std::wstring text = read_text(bytes);
    const size_t cut = text.empty() ? 0 : random() % (text.size() + 1);
    const std::wstring_view view = text;
    ASSERT_TRUE(text_from_disk_equals(bytes, {view.substr(0, cut), view.substr(cut)})) << round;
    if (!text.empty()) {
      text[random() % text.size()] ^= 1;
      ASSERT_FALSE(text_from_disk_equals(bytes, {text})) << round;
    }
    ASSERT_FALSE(text_from_disk_equals(bytes, {read_text(bytes), L"x"})) << round;
  }
}

}  // namespace
}  // namespace diarygen
