/*
 * Pins the exact results of the code page 932 conversions: marks for bad bytes, references for
 * characters the code page lacks, and line ends in both directions.
 */
#include "platform/codec.h"

#include <gtest/gtest.h>

namespace diarygen {
namespace {

// Holds string objects, not pointers, so that a case can contain a NUL.
struct decode_case {
  const char* name;
  std::string bytes;
  std::wstring text;
};

TEST(DecodeCp932, KeepsAsciiAndJapaneseAndMarksBadBytes) {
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
  for (const auto& c : cases) EXPECT_EQ(decode_cp932(c.bytes), c.text) << c.name;
}

TEST(EncodeCp932, WritesUnrepresentableCharactersAsReferences) {
  EXPECT_EQ(encode_cp932(L"a\\~\u65e5\u8a18"), "a\\~\x93\xfa\x8b\x4c");
  // A wide character holds U+1F600 whole, so it gives one reference, not two for a surrogate pair.
  EXPECT_EQ(encode_cp932(L"x\u00e9y\U0001F600z"), "x&#233;y&#128512;z");
  EXPECT_EQ(encode_cp932(L"\ufffd"), "&#65533;");
  EXPECT_EQ(encode_cp932(L""), "");
}

TEST(EncodeCp932, LongTextIsNeverCut) {
  // The result needs 600000 bytes while the encoder starts with 200016, so its buffer has to grow
  // on the way.
  const std::wstring text(100000, L'\u00e9');  // every character grows to six bytes
  const std::string bytes = encode_cp932(text);
  EXPECT_EQ(bytes.size(), 6u * text.size());
  EXPECT_EQ(bytes.substr(bytes.size() - 6), "&#233;");
}

TEST(TextMode, TranslatesLineEndsBothWays) {
  // A lone LF and a lone CR pass through unchanged.
  EXPECT_EQ(text_from_disk("a\r\nb\nc\rd\r\n\r\n"), L"a\nb\nc\rd\n\n");
  EXPECT_EQ(text_to_disk(L"a\nb\n"), "a\r\nb\r\n");
  EXPECT_EQ(text_from_disk(text_to_disk(L"\u65e5\u8a18\n%p\n")), L"\u65e5\u8a18\n%p\n");
  EXPECT_EQ(crlf_line_ends("x\ny"), "x\r\ny");
}

}  // namespace
}  // namespace diarygen
