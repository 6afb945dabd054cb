/*
 * Checks the file name conversions in both directions, the UTF-8 encoders beneath them and the two
 * name filters. Round trips start from wide text and from raw bytes, since each direction can lose
 * something the other does not show. The encoder for whole texts is held against a plain loop over
 * single characters, on random input.
 */
#include "text/file_name.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/code_points.h"
#include "text/utf8.h"

namespace diarygen {
namespace {

TEST(FileName, Utf8RoundTrip) {
  const std::wstring name = L"2008/\u65e5\u8a18 a'b\"c$.txt";
  EXPECT_EQ(to_file_name(name), "2008/\xe6\x97\xa5\xe8\xa8\x98 a'b\"c$.txt");
  EXPECT_EQ(from_file_name(to_file_name(name)), name);
}

TEST(FileName, BytesThatAreNotUtf8SurviveTheRoundTrip) {
  // In order: a byte UTF-8 never uses, a code page 932 character, a three-byte sequence cut short,
  // an overlong "/", an encoded surrogate, and undecodable bytes between ASCII runs of 10 and 20
  // characters.
  const std::string cases[] = {"\xff",         "a\x82\xa0.txt",
                               "\xe6\x97",     "\xc0\xaf",
                               "\xed\xa0\x80", "abcdefghij\x82\xa0klmnopqrstuvwxyz.txt"};
  for (const std::string& bytes : cases) {
    const std::wstring name = from_file_name(bytes);
    EXPECT_EQ(to_file_name(name), bytes);
    // C0 AF must not decode to "/", or the name would turn into a path through another folder.
    EXPECT_EQ(name.find_first_of(L"/"), std::wstring::npos);
  }
}

TEST(Utf8, EncodesUpToTheFirstNul) {
  EXPECT_EQ(to_utf8(L"a\u00e9\u65e5\U0001F600"), "a\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80");
  // The explicit length 5 keeps the NUL and "cd" in the string, so the cut is made by to_utf8.
  EXPECT_EQ(to_utf8(std::wstring(L"ab\0cd", 5)), "ab");
  EXPECT_EQ(to_utf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xef\xbf\xbd");
  EXPECT_EQ(to_utf8(L""), "");
}

// Texts converted at once give what converting each character on its own gives.
TEST(Utf8, TextsAreTheirCharactersOneByOne) {
  // A lone high surrogate, and in UTF-16 a character beyond U+FFFF as a pair of surrogates,
  // which no neighbour joins.
  std::vector<char32_t> characters = {U'a',      U'<',      U'\n',  U'\r',        U'\0',
                                      U'\u00e9', U'\u65e5', 0xD800, U'\U0001F600'};
  // Values above U+10FFFF fit only in a 32-bit wide character; both must come out as U+FFFD.
  if (!kWideTextIsUtf16) characters.insert(characters.end(), {0x110000, 0xFFFFFFFF});
  // The fixed seed gives the same texts on every run, so a failing round can be repeated.
  std::mt19937 random(12);
  for (int round = 0; round < 5000; ++round) {
    std::vector<char32_t> codes;
    std::wstring text;
    for (size_t n = random() % 40; n > 0; --n) {
      // About four in five are "x", which puts ASCII runs of varying length between the special
      // characters.
      codes.push_back(random() % 5 != 0 ? U'x' : characters[random() % characters.size()]);
      append_code_point(codes.back(), text);
    }
    for (const bool crlf : {false, true}) {
      // Starting from a filled string shows that the encoder appends and keeps what was there.
      std::string expected = "prefix";
      bool whole = true;
      for (const char32_t c : codes) {
        if (c == U'\0') {
          // A NUL ends the expected output, and append_utf8_text must then return false.
          whole = false;
          break;
        }
        if (crlf && c == U'\n') expected += '\r';
        if (!append_utf8(c, expected)) append_utf8(0xFFFD, expected);
      }
      std::string actual = "prefix";
      ASSERT_EQ(append_utf8_text(text, crlf, actual), whole) << round;
      ASSERT_EQ(actual, expected) << round;
    }
  }
}

// The names the walk of entries leaves out, and names only like them.
TEST(FileName, HiddenNamesAndEditorsLeftovers) {
  struct name_case {
    const wchar_t* name;
    bool hidden;
    bool leftover;
  };
  const name_case cases[] = {
      {L".a.txt.swp", true, false}, {L".#a.txt", true, false}, {L".git", true, false},
      {L"a.txt~", false, true},     {L"#a.txt#", false, true}, {L"~", false, true},
      {L"a.txt", false, false},     {L"~x.txt", false, false}, {L"#", false, false},
      {L"#a.txt", false, false},    {L"a.txt#", false, false}, {L"a~.txt", false, false},
      {L"x.#y#.txt", false, false}, {L"", false, false},
  };
  for (const name_case& c : cases) {
    EXPECT_EQ(is_hidden_name(c.name), c.hidden) << to_utf8(c.name);
    EXPECT_EQ(is_editor_leftover(c.name), c.leftover) << to_utf8(c.name);
  }
}

}  // namespace
}  // namespace diarygen
