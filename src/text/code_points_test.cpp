/*
 * Takes characters beyond U+FFFF and lone surrogates through next_code_point and
 * append_code_point, then through the coders built for UTF-8, file names, code page 932 and
 * compact text. The expected values are the same for 32-bit and 16-bit wide text, except the
 * text's size.
 */
#include "text/code_points.h"

#include <gtest/gtest.h>

#include <string>

#include "text/codec.h"
#include "text/compact_text.h"
#include "text/file_name.h"
#include "text/text_encoding.h"
#include "text/utf8.h"

namespace diarygen {
namespace {

TEST(CodePoints, ReadAndWrittenWholeInEitherWidth) {
  const std::wstring text = L"a\u65e5\U0001F600\U0010FFFFz";
  // In UTF-16 the two characters above U+FFFF take two places each: 1 + 1 + 2 + 2 + 1 = 7.
  EXPECT_EQ(text.size(), kWideTextIsUtf16 ? 7u : 5u);
  std::wstring written;
  size_t i = 0;
  for (const char32_t expected : {U'a', U'\u65e5', U'\U0001F600', U'\U0010FFFF', U'z'}) {
    const char32_t code = next_code_point(text, i);
    EXPECT_EQ(code, expected);
    append_code_point(code, written);
  }
  EXPECT_EQ(i, text.size());
  EXPECT_EQ(written, text);
}

TEST(CodePoints, LoneSurrogatesStayAsTheyAre) {
  // A low surrogate first, a high one at the end: no pair.
  const std::wstring text = {static_cast<wchar_t>(0xDE00), static_cast<wchar_t>(0xD83D)};
  size_t i = 0;
  EXPECT_EQ(next_code_point(text, i), 0xDE00u);
  // Nothing follows 0xD83D, so the bound check ends the search for its low half.
  EXPECT_EQ(next_code_point(text, i), 0xD83Du);
  EXPECT_EQ(i, 2u);
}

// A character beyond U+FFFF is one character in every coder, whichever width wide text has.
TEST(CodePoints, EveryCoderTakesACharacterBeyondU_FFFFWhole) {
  const std::string utf8 = "a\xf0\x9f\x98\x80z";  // U+1F600
  const std::wstring text = L"a\U0001F600z";
  EXPECT_EQ(decode_text_file(utf8, text_encoding::utf8).text, text);
  EXPECT_EQ(text_to_utf8_disk(text), utf8);
  EXPECT_EQ(to_utf8(text), utf8);
  EXPECT_EQ(from_file_name(utf8), text);
  EXPECT_EQ(to_file_name(text), utf8);
  // The surrogates of UTF-16 are joined before the reference is written, giving one number,
  // 0x1F600 = 128512.
  EXPECT_EQ(encode_cp932(text), "a&#128512;z");
  EXPECT_FALSE(reads_back(text));
  std::string compact_utf8;
  EXPECT_TRUE(compact_text(text).append_utf8(false, compact_utf8));
  EXPECT_EQ(compact_utf8, utf8);
}

TEST(CodePoints, LoneSurrogatesAreMarkedOrReferenced) {
  // The b keeps the two surrogates from forming a pair in UTF-16.
  const std::wstring text = {L'a', static_cast<wchar_t>(0xD83D), L'b',
                             static_cast<wchar_t>(0xDE00)};
  // The literal is split because b is a hex digit and would extend the escape before it.
  EXPECT_EQ(to_utf8(text),
            "a\xef\xbf\xbd"
            "b\xef\xbf\xbd");
  // References keep the value, 0xD83D = 55357, where to_utf8 puts U+FFFD.
  EXPECT_EQ(text_to_utf8_disk(text), "a&#55357;b&#56832;");
  EXPECT_EQ(encode_cp932(text), "a&#55357;b&#56832;");
}

}  // namespace
}  // namespace diarygen
