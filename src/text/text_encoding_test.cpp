#include "text/text_encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/code_points.h"
#include "text/codec.h"
#include "text/utf8.h"

namespace diarygen {
namespace {

bool valid_utf8_with_multibyte(const std::string& bytes) {
  bool multibyte = false;
  for (size_t i = 0; i < bytes.size();) {
    char32_t code = 0;
    const size_t length = utf8_sequence_at(bytes, i, code);
    if (length == 0) return false;
    multibyte = multibyte || length > 1;
    i += length;
  }
  return multibyte;
}

// Every two bytes a code page 932 file can hold: 1920 of them are also valid UTF-8 (a lead byte
// 0xC2 to 0xDF, then a continuation byte: two half-width katakana, or one and a lead byte), but
// none holds a character of three bytes, so each is read as code page 932.
TEST(FileEncoding, EveryBytePairIsCodePage932) {
  size_t valid_utf8 = 0;
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string pair = {static_cast<char>(first), static_cast<char>(second)};
      if (valid_utf8_with_multibyte(pair)) ++valid_utf8;
      EXPECT_EQ(file_encoding(pair), text_encoding::cp932) << first << " " << second;
    }
  }
  EXPECT_EQ(valid_utf8, 30u * 64u);
}

// Half-width katakana words, the one code page 932 text that can be valid UTF-8: some are
// (ﾈｺ is C8 BA), but none with a three-byte character. The yen sign of a price is the byte 0x5C.
TEST(FileEncoding, HalfWidthKatakanaIsCodePage932) {
  const std::vector<std::wstring> words = {
      L"ﾈｺ",  L"ﾐｿ",   L"ﾅｼ",         L"ﾗｼﾞｵ",          L"ﾌｼﾞｲ",     L"ｶﾀｶﾅ",
      L"ﾃｽﾄ", L"ｺｰﾋｰ", L"ｶﾌﾞｼｷｶﾞｲｼｬ", L"ｺﾞｳｹｲ \\1,000", L"ﾔﾏﾀﾞ ﾀﾛｳ", L"ﾒﾆｭｰ ﾗｰﾒﾝ ｷﾞｮｳｻﾞ"};
  size_t valid_utf8 = 0;
  for (const std::wstring& word : words) {
    const std::string bytes = text_to_disk(word);
    if (valid_utf8_with_multibyte(bytes)) ++valid_utf8;
    EXPECT_EQ(file_encoding(bytes), text_encoding::cp932) << bytes;
  }
  EXPECT_EQ(valid_utf8, 5u);
}

TEST(FileEncoding, RealTextInBothEncodings) {
  const std::vector<std::wstring> texts = {
      L"今日は猫と散歩した。\n天気は晴れ、気温は２０度。",
      L"<title>ねこ日記</title>\n<p>カフェでコーヒー～①</p>",
      L"ﾊﾝｶｸ and 全角 mixed",
      L"%entry_name\n日記\n%p\nline\n%p\n",
  };
  for (const std::wstring& text : texts) {
    EXPECT_EQ(file_encoding(text_to_disk(text)), text_encoding::cp932);
    const std::string utf8 = to_utf8(text);
    EXPECT_EQ(file_encoding(utf8), text_encoding::utf8);
    EXPECT_EQ(decode_text_file(utf8, text_encoding::utf8).text, text);
    EXPECT_EQ(file_encoding("\xEF\xBB\xBF" + utf8), text_encoding::utf8_with_mark);
    EXPECT_EQ(decode_text_file("\xEF\xBB\xBF" + utf8, text_encoding::utf8_with_mark).text, text);
  }
  // ASCII is the same in both; Latin text of two-byte characters alone needs the mark.
  EXPECT_EQ(file_encoding("plain\r\n"), text_encoding::cp932);
  EXPECT_EQ(file_encoding("caf\xC3\xA9"), text_encoding::cp932);
  EXPECT_EQ(file_encoding("\xEF\xBB\xBF"
                          "caf\xC3\xA9"),
            text_encoding::utf8_with_mark);
}

TEST(DecodeTextFile, NamesTheFirstLineThatDidNotDecode) {
  struct bad_case {
    std::string bytes;
    text_encoding encoding;
    std::optional<size_t> line;
  };
  const bad_case cases[] = {
      {"a\r\nb\r\n", text_encoding::cp932, std::nullopt},
      {"a\r\n\x80\r\n\xFF", text_encoding::cp932, 2},
      {"\x82", text_encoding::cp932, 1},
      {"\xEF\xBB\xBF"
       "a\r\nb\r\n\xC3",
       text_encoding::utf8_with_mark, 3},
      {"\xEF\xBB\xBF\xED\xA0\x80", text_encoding::utf8_with_mark, 1},
      {"\xE6\x97\xA5\r\n\xEF\xBF\xBD", text_encoding::utf8, std::nullopt},
  };
  for (const bad_case& c : cases) {
    EXPECT_EQ(decode_text_file(c.bytes, c.encoding).bad_line, c.line) << c.bytes;
  }
}

TEST(DecodeSiteFile, ReadsInTheSitesEncodingOrByTheRuleAndNamesTheFirstBadLine) {
  const std::optional<text_encoding> kRule;
  const std::optional<text_encoding> kUtf8 = text_encoding::utf8;
  const std::optional<text_encoding> kCp932 = text_encoding::cp932;
  const std::string utf8 = "\xE3\x81\xAD\xE3\x81\x93\r\n";  // ねこ
  const std::string cp932 = "\x82\xCB\x82\xB1\r\n";         // ねこ
  const std::string cafe = "caf\xC3\xA9\r\n";
  struct site_file_case {
    const char* name;
    std::string bytes;
    std::optional<text_encoding> site;
    text_encoding read_in;
    std::optional<size_t> bad_line;
  };
  const site_file_case cases[] = {
      {"Japanese in UTF-8, by the rule", utf8, kRule, text_encoding::utf8, std::nullopt},
      {"two-byte UTF-8, by the rule", cafe, kRule, text_encoding::cp932, std::nullopt},
      {"two-byte UTF-8 on a UTF-8 site", cafe, kUtf8, text_encoding::utf8, std::nullopt},
      {"Japanese UTF-8 on a code page 932 site", "\xE6\x97\xA5", kCp932, text_encoding::cp932,
       std::nullopt},
      {"the mark on a code page 932 site", "\xEF\xBB\xBF" + cafe, kCp932,
       text_encoding::utf8_with_mark, std::nullopt},
      {"code page 932 on a UTF-8 site", "a\r\n" + cp932, kUtf8, text_encoding::utf8, 2},
      {"UTF-8 with a stray byte, by the rule", utf8 + utf8 + "\xFF", kRule, text_encoding::utf8, 3},
      {"code page 932 with a UTF-8 line, by the rule", cp932 + cp932 + utf8, kRule,
       text_encoding::cp932, 3},
      {"a stray byte in both, by the rule", "a\r\n\x80", kRule, text_encoding::cp932, 2},
      {"valid UTF-8 but not code page 932, by the rule", "\xD0\x9F\xD1\x80\xD0\xB8", kRule,
       text_encoding::utf8, std::nullopt},
      {"UTF-8 with a stray byte on a code page 932 site", utf8 + utf8 + "\xFF", kCp932,
       text_encoding::cp932, 1},
  };
  for (const site_file_case& c : cases) {
    const file_text file = decode_site_file(c.bytes, c.site);
    EXPECT_EQ(file.encoding, c.read_in) << c.name;
    EXPECT_EQ(file.bad_line, c.bad_line) << c.name;
  }
  // The encoding a file is read in before its bytes are decoded: the mark, the site's, the rule's.
  EXPECT_EQ(file_encoding(cafe, kUtf8), text_encoding::utf8);
  EXPECT_EQ(file_encoding(utf8, kCp932), text_encoding::cp932);
  EXPECT_EQ(file_encoding("\xEF\xBB\xBF", kCp932), text_encoding::utf8_with_mark);
  EXPECT_EQ(file_encoding(utf8, kRule), text_encoding::utf8);
}

TEST(Cp932DecodablePrefix, EndsAtTheFirstByteThatDoesNotDecode) {
  EXPECT_EQ(cp932_decodable_prefix(""), 0u);
  EXPECT_EQ(cp932_decodable_prefix("plain text"), 10u);
  EXPECT_EQ(cp932_decodable_prefix("a\x82\xA0\xB1"
                                   "b"),
            5u);
  EXPECT_EQ(cp932_decodable_prefix("ab\x80"
                                   "c"),
            2u);
  EXPECT_EQ(cp932_decodable_prefix("a\x82\r\n"), 1u);
  EXPECT_EQ(cp932_decodable_prefix("a\x82"), 1u);  // a lead byte at the end
}

TEST(TextToDisk, Utf8WritesEveryCharacterAndReferencesWhatUtf8CannotCarry) {
  EXPECT_EQ(text_to_disk(L"ねこ～①\\😀\n", text_encoding::utf8),
            "\xE3\x81\xAD\xE3\x81\x93\xEF\xBD\x9E\xE2\x91\xA0\\\xF0\x9F\x98\x80\r\n");
  EXPECT_EQ(text_to_disk(L"a\xDCFFz", text_encoding::utf8), "a&#56575;z");
  EXPECT_EQ(text_to_disk(L"a", text_encoding::utf8_with_mark),
            "\xEF\xBB\xBF"
            "a");
  EXPECT_EQ(text_to_disk(L"😀", text_encoding::cp932), "&#128512;");
  EXPECT_TRUE(utf8_text_from_disk_equals("a\r\nb", L"a\nb", text_encoding::utf8));
  EXPECT_FALSE(utf8_text_from_disk_equals("a\r\nb", L"a\nb", text_encoding::utf8_with_mark));
  EXPECT_TRUE(
      utf8_text_from_disk_equals("\xEF\xBB\xBF"
                                 "a",
                                 L"a", text_encoding::utf8_with_mark));
}

// The bytes of text one character at a time, as a UTF-8 text file holds them.
std::string utf8_file_bytes_one_by_one(const std::wstring& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = next_code_point(text, i);
    if (c == U'\n') {
      out += "\r\n";
    } else if (!append_utf8(c, out)) {
      out += "&#" + std::to_string(static_cast<std::uint32_t>(c)) + ";";
    }
  }
  return out;
}

// Long texts are encoded a buffer at a time: every length about a buffer's end, in every mix of
// character lengths, gives the bytes of one character after another, and reads back.
TEST(TextToDisk, Utf8LongTextsGiveTheBytesOfEachCharacter) {
  const std::vector<std::wstring> mixes = {L"a", L"ね", L"aね", L"\n", L"é", L"😀", L"ab\xDCFF"};
  for (const std::wstring& mix : mixes) {
    for (const size_t length : {4070u, 4079u, 4080u, 4081u, 4095u, 4096u, 4097u, 9000u}) {
      std::wstring text;
      while (text.size() < length) text += mix;
      text.resize(length);
      SCOPED_TRACE(::testing::Message() << "mix " << mix.size() << " chars, length " << length);
      const std::string bytes = text_to_disk(text, text_encoding::utf8);
      ASSERT_TRUE(bytes == utf8_file_bytes_one_by_one(text));
      // Every character but a lone surrogate (written as a reference) reads back; in UTF-16 the
      // length may cut a pair, leaving one.
      if (bytes.find("&#") == std::string::npos) {
        EXPECT_TRUE(decode_text_file(bytes, text_encoding::utf8).text == text);
      }
    }
  }
}

}  // namespace
}  // namespace diarygen
