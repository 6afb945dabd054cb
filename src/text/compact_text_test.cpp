/*
 * Checks compact_text by round trips and by comparison with the UTF-8 coder. The first test
 * encodes wide text and decodes it again, counts the bytes taken, and appends the same text in two
 * pieces. The second runs append_utf8 beside append_utf8_text and expects the same result and
 * output. The last covers the conversions and comparisons that let the class be used like a wide
 * string.
 */
#include "text/compact_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "text/code_points.h"
#include "text/utf8.h"

namespace diarygen {
namespace {

TEST(CompactText, EveryCharacterComesBackAsItWas) {
  std::wstring all;
  for (std::uint32_t c = 0; c < 0x11000; ++c) all += static_cast<wchar_t>(c);
  // Neighbours on both sides of the limits where a form gains a byte: 0x1FFFFF takes four,
  // 0x200000 five. With a 16-bit wchar_t the cast keeps just the low half, so 0x1FFFFF becomes
  // 0xFFFF.
  for (const std::uint32_t c :
       {0x1FFFFFu, 0x200000u, 0x3FFFFFFu, 0x4000000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    all += static_cast<wchar_t>(c);
  }
  // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
  std::mt19937 random(5);
  for (int i = 0; i < 10000; ++i) all += static_cast<wchar_t>(random());
  const compact_text text(all);
  EXPECT_EQ(text.str(), all);
  EXPECT_EQ(text.size(), all.size());
  // Runs of ASCII of every length between other characters, with the bytes each takes (in
  // UTF-16 a character beyond U+FFFF is two surrogates of three bytes each).
  struct mix_part {
    std::wstring text;
    size_t bytes;
  };
  std::vector<mix_part> mix = {{L"a", 1},
                               {L"\n", 1},
                               {L"\u00e9", 2},
                               {L"\u65e5", 3},
                               {L"\U0001F600", kWideTextIsUtf16 ? 6u : 4u}};
  if (!kWideTextIsUtf16) mix.push_back({std::wstring(1, static_cast<wchar_t>(0x80000000u)), 7});
  for (int round = 0; round < 2000; ++round) {
    std::wstring mixed;
    size_t bytes = 0;
    for (int n = random() % 40; n > 0; --n) {
      const mix_part& part = mix[random() % mix.size()];
      // Only "a" repeats, 0 to 19 times, so runs of differing length meet the other pieces; those
      // go in once.
      for (size_t count = part.text == L"a" ? random() % 20 : 1; count > 0; --count) {
        mixed += part.text;
        bytes += part.bytes;
      }
    }
    ASSERT_EQ(compact_text(mixed).byte_size(), bytes) << round;
    ASSERT_EQ(compact_text(mixed).str(), mixed) << round;
    // The same text appended in two parts.
    const size_t cut = mixed.empty() ? 0 : random() % (mixed.size() + 1);
    // The cut ranges from 0 to the full size, so either part may be empty. It may also split a
    // surrogate pair, which is harmless because each half is encoded by itself.
    compact_text appended(std::wstring_view(mixed).substr(0, cut));
    appended.append(std::wstring_view(mixed).substr(cut));
    appended.shrink_to_fit();
    ASSERT_EQ(appended, compact_text(mixed)) << round;
    ASSERT_EQ(appended.size(), mixed.size()) << round;
  }
}

// Its UTF-8 form is the one the UTF-8 coder gives for the wide text, for every code point and
// around the forms that UTF-8 does not carry.
TEST(CompactText, Utf8FormIsTheCodersForTheWideText) {
  std::wstring all;
  for (std::uint32_t c = 1; c < 0x11000; ++c) all += static_cast<wchar_t>(c);
  // U+D7FF is no surrogate but shares their lead byte 0xED, so it is decoded too.
  std::vector<std::wstring> cases = {L"",
                                     L"plain\nlines\n",
                                     L"日本語\n",
                                     all,
                                     std::wstring(L"a\0b\nc", 5),
                                     L"a\xD800z",
                                     L"\U0010FFFF",
                                     L"\U0001F600\n",
                                     L"\xD7FF\xE000",
                                     L"\xDE00\xD83D",
                                     L"a\xD83D"};
  if (!kWideTextIsUtf16) {
    // Both values have the lead byte 0xF4, so that byte cannot tell the last code point from the
    // first value beyond.
    cases.push_back({static_cast<wchar_t>(0x10FFFF), static_cast<wchar_t>(0x110000)});
  }
  for (const std::wstring& text : cases) {
    for (const bool crlf : {false, true}) {
      // Text already in the output must stay in front of what is appended.
      std::string expected = "before";
      const bool whole = append_utf8_text(text, crlf, expected);
      std::string utf8 = "before";
      EXPECT_EQ(compact_text(text).append_utf8(crlf, utf8), whole);
      EXPECT_EQ(utf8, expected);
    }
  }
}

TEST(CompactText, ComparesAndStandsInForWideStrings) {
  const std::wstring body = L"<p>\u6e2f\u753a a\u0000b</p>";
  compact_text text = body;
  EXPECT_EQ(text, body);
  EXPECT_EQ(text, compact_text(body));
  EXPECT_NE(text, compact_text(L"<p>"));
  EXPECT_FALSE(text == L"<p>");
  EXPECT_EQ(text.size(), body.size());
  text = L"";
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text, L"");
  EXPECT_EQ(compact_text().str(), L"");
}

}  // namespace
}  // namespace diarygen
