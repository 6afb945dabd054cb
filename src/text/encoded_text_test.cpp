#include "text/encoded_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/codec.h"
#include "text/text_encoding.h"

namespace diarygen {
namespace {

// Texts made of pieces, among them characters that do not read back in code page 932 (é, U+FFFD,
// a wave), in UTF-8 (a lone surrogate) or in either (a NUL), the trail byte that is a backslash
// (ソ is 0x83 0x5C) and line ends of every kind.
const std::vector<std::wstring> kPieces = {L"<p>",
                                           L"a",
                                           L"<%title>",
                                           L"<%",
                                           L"title>",
                                           L"\n",
                                           L"\r",
                                           L"\u65e5\u8a18",
                                           L"\u30bd",
                                           L"\uff71",
                                           L"$",
                                           L"\\",
                                           L"\u00e9",
                                           L"\ufffd",
                                           std::wstring(1, L'\0'),
                                           L"%",
                                           L">",
                                           L"\U0001F30A",
                                           std::wstring(1, wchar_t{0xDC80})};

const text_encoding kEncodings[] = {text_encoding::cp932, text_encoding::utf8};

// Whether every character of text reads back from its bytes in encoding.
bool reads_back_in(const std::wstring& text, text_encoding encoding) {
  if (!is_utf8(encoding)) return reads_back(text);
  return text.find(L'\0') == std::wstring::npos &&
         text_from_disk(text_to_disk(text, encoding), encoding) == text;
}

std::vector<std::wstring> random_parts(std::mt19937& random) {
  std::vector<std::wstring> parts;
  for (size_t n = random() % 4; n > 0; --n) {
    std::wstring part;
    for (size_t k = random() % 50; k > 0; --k) part += kPieces[random() % kPieces.size()];
    parts.push_back(part);
  }
  return parts;
}

// In either encoding, and joined from texts kept in either.
TEST(EncodedText, IsTheDiskFormOfWhatWasAppended) {
  std::mt19937 random(3);
  // Cleared for each round: nothing of the round before may stay.
  encoded_text reused[] = {encoded_text(kEncodings[0]), encoded_text(kEncodings[1])};
  for (int round = 0; round < 6000; ++round) {
    const text_encoding encoding = kEncodings[round % 2];
    const std::vector<std::wstring> parts = random_parts(random);
    std::wstring whole;
    encoded_text text(encoding);
    encoded_text joined(encoding);
    encoded_text& cleared = reused[round % 2];
    cleared.clear();
    for (const std::wstring& part : parts) {
      whole += part;
      text.append(part);
      joined.append(encoded_text(part, kEncodings[random() % 2]));
      cleared.append(part);
    }
    for (const encoded_text* t : {&text, &joined, &cleared}) {
      ASSERT_TRUE(t->is_in(encoding)) << round;
      ASSERT_EQ(t->str(), whole) << round;
      ASSERT_EQ(t->bytes(), text_to_disk(whole, encoding)) << round;
      ASSERT_EQ(t->size(), whole.size()) << round;
      ASSERT_EQ(t->reads_back(), reads_back_in(whole, encoding)) << round;
      ASSERT_EQ(t->has_nul(), whole.find(L'\0') != std::wstring::npos) << round;
      ASSERT_EQ(t->has_format(), whole.find_first_of(L"$\\") != std::wstring::npos) << round;
    }
    ASSERT_TRUE(text == joined) << round;
  }
}

// Copies share the wide form of a text that does not read back: appending to one of them, in
// every way, leaves the others as they were.
TEST(EncodedText, CopiesStayAsTheyWereWhenOneIsAppendedTo) {
  const std::wstring start = L"caf\u00e9 ";
  const std::string line = "\x93\xfa\x8b\x4c";  // 日記, which round-trips
  const std::wstring more[] = {L"x", L"\u00e9\n", L"\u65e5\u8a18"};
  for (int way = 0; way < 4; ++way) {
    const encoded_text original(start);
    ASSERT_FALSE(original.reads_back());
    encoded_text copy = original;
    std::wstring expected = start;
    switch (way) {
      case 0:
      case 1:
      case 2:
        copy.append(more[way]);
        expected += more[way];
        break;
      default:
        copy.append_round_trip(line, *round_trip(line));
        expected += text_from_disk(line);
    }
    copy.append(original);
    expected += start;
    EXPECT_EQ(original.str(), start) << way;
    EXPECT_EQ(copy.str(), expected) << way;
    encoded_text other = copy;
    other.append(L"\u00e9");
    EXPECT_EQ(copy.str(), expected) << way;
  }
}

TEST(EncodedText, TellsFromItsBytesWhereItMayHoldAPlaceholder) {
  std::mt19937 random(5);
  const std::wstring patterns[] = {L"<%title>", L"<%", L"%title>", L"title", L"<p>"};
  for (int round = 0; round < 6000; ++round) {
    std::wstring whole;
    for (const std::wstring& part : random_parts(random)) whole += part;
    const encoded_text text(whole, kEncodings[round % 2]);
    for (const std::wstring& pattern : patterns) {
      const bool holds = whole.find(pattern) != std::wstring::npos;
      // Exact for a pattern that starts below "@", when the text reads back; else it may only
      // err towards "may".
      const bool findable = encoded_text::findable_in_bytes(pattern);
      ASSERT_EQ(findable, pattern[0] < L'@');
      if (text.reads_back() && findable) {
        ASSERT_EQ(text.may_contain(pattern), holds) << round;
        for (size_t count = 1; count < pattern.size() && count <= whole.size(); ++count) {
          const bool starts = whole.compare(whole.size() - count, count, pattern, 0, count) == 0;
          ASSERT_EQ(text.ends_with_start_of(pattern, count), starts) << round << " " << count;
        }
      } else if (holds) {
        ASSERT_TRUE(text.may_contain(pattern)) << round;
      }
    }
  }
  // The bytes of ソ end in that of a backslash, and 日 (0x93 0xFA) is no "%" and no ">".
  EXPECT_FALSE(encoded_text(L"\u30bd<%title\u65e5").may_contain(L"<%title>"));
  EXPECT_TRUE(encoded_text(L"\u30bd<%title>").may_contain(L"<%title>"));
}

TEST(EncodedText, TakesBytesThatRoundTripAsTheyAre) {
  struct line_case {
    text_encoding encoding;
    std::string line;
    std::wstring text;
  };
  const line_case cases[] = {
      // 日記 ソ $5 \ ｱ CR
      {text_encoding::cp932, "\x93\xfa\x8b\x4c \x83\x5c $5 \\ \xb1\r",
       L"\u65e5\u8a18 \u30bd $5 \\ \uff71\r"},
      // The same with a wave beyond U+FFFF, in UTF-8.
      {text_encoding::utf8,
       "\xe6\x97\xa5\xe8\xa8\x98 \xe3\x82\xbd $5 \\ \xef\xbd\xb1\xf0\x9f\x8c\x8a\r",
       L"\u65e5\u8a18 \u30bd $5 \\ \uff71\U0001F30A\r"},
  };
  for (const line_case& c : cases) {
    const std::optional<round_trip_facts> facts = round_trip(c.line, c.encoding);
    ASSERT_TRUE(facts);
    encoded_text text(L"<p>", c.encoding);
    text.append_round_trip(c.line, *facts);
    text.append(L"</p>");
    EXPECT_EQ(text.bytes(), "<p>" + c.line + "</p>");
    EXPECT_EQ(text.str(), L"<p>" + c.text + L"</p>");
    EXPECT_EQ(text.size(), text.str().size());
    EXPECT_TRUE(text.has_format());
    EXPECT_TRUE(text.reads_back());
  }
  // Bytes that are not valid UTF-8, or hold a NUL or an LF, are not taken so.
  const std::string bad_bytes[] = {"\xe6\x97", "\xc0\xaf", "\xed\xa0\x80", "a\nb",
                                   std::string(1, '\0')};
  for (const std::string& bad : bad_bytes) {
    EXPECT_FALSE(round_trip(bad, text_encoding::utf8)) << bad;
  }
}

}  // namespace
}  // namespace diarygen
