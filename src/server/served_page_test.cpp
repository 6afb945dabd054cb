#include "server/served_page.h"

#include <gtest/gtest.h>

#include <string>

namespace diarygen {
namespace {

struct replace_case {
  const char* text;
  page_encoding encoding;
  const char* replaced;
};

TEST(ServedPage, ReplacesTheAddressOnlyAtCharacterBoundaries) {
  // "\x83h" is one character of code page 932 whose second byte is "h"; in UTF-8 a byte of
  // 0x80 and up is never the start of the address.
  const replace_case cases[] = {
      {"<a href=\"http://x/a.html\">", page_encoding::cp932, "<a href=\"La.html\">"},
      {"http://x/http://x/", page_encoding::cp932, "LL"},
      {"\x83http://x/", page_encoding::cp932, "\x83http://x/"},
      {"\x83\x83http://x/", page_encoding::cp932, "\x83\x83L"},
      {"\x8A\xBFhttp://x/\x83", page_encoding::cp932, "\x8A\xBFL\x83"},
      {"\xE6\xB8\xAFhttp://x/", page_encoding::utf8, "\xE6\xB8\xAFL"},
      {"\x83http://x/", page_encoding::utf8, "\x83L"},
      {"http://x", page_encoding::cp932, "http://x"},
      {"", page_encoding::utf8, ""},
  };
  for (const replace_case& c : cases) {
    EXPECT_EQ(replace_at_characters(c.text, "http://x/", "L", c.encoding), c.replaced) << c.text;
  }
}

TEST(ServedPage, TellsTheEncodingAsTemplatesAreRead) {
  struct encoding_case {
    std::string bytes;
    text_encoding written_in;  // by the page's template
    page_encoding encoding;
  };
  const text_encoding cp932 = text_encoding::cp932;
  const text_encoding utf8 = text_encoding::utf8;
  const encoding_case cases[] = {
      {"\xEF\xBB\xBF<p>plain</p>", cp932, page_encoding::utf8},
      {"<p>\xE6\xB8\xAF</p>", cp932, page_encoding::utf8},
      {"<p>plain ASCII</p>", cp932, page_encoding::cp932},
      {"<p>\x8D\x60</p>", cp932, page_encoding::cp932},
      {"<p>\xE6\xB8\xAF\x83</p>", cp932, page_encoding::cp932},
      {"<p>\xC0\x80</p>", cp932, page_encoding::cp932},      // an over-long NUL
      {"<p>\xED\xA0\x80</p>", cp932, page_encoding::cp932},  // a surrogate
      // Half-width katakana ﾈｺ in code page 932 are also the two-byte UTF-8 of one character.
      {"<p>\xC8\xBA</p>", cp932, page_encoding::cp932},
      {"<p>caf\xC3\xA9</p>", utf8, page_encoding::utf8},
      {"<p>plain ASCII</p>", utf8, page_encoding::utf8},
      {"<p>\x8D\x60</p>", utf8, page_encoding::cp932},  // a page left from a code page 932 build
  };
  for (const encoding_case& c : cases) {
    EXPECT_EQ(encoding_of_page(c.bytes, c.written_in), c.encoding) << c.bytes;
  }
  EXPECT_STREQ(charset_label(page_encoding::cp932), "Shift_JIS");
  EXPECT_STREQ(charset_label(page_encoding::utf8), "utf-8");
}

TEST(ServedPage, PutsTheScriptBeforeTheLastBodyEnd) {
  EXPECT_EQ(with_script("<body>a</body></BODY>x", "S"), "<body>a</body>S</BODY>x");
  EXPECT_EQ(with_script("<p>no end", "S"), "<p>no endS");
  const std::string script = reload_script("/.events", "/diary/");
  EXPECT_NE(script.find("new EventSource('/.events')"), std::string::npos);
  EXPECT_NE(script.find("location.href='/diary/'"), std::string::npos);
}

TEST(ServedPage, StringsInTheScriptAreEscapedToAscii) {
  const struct {
    std::string text;
    const char* literal;
  } cases[] = {
      {"/diary/", "'/diary/'"},
      {"/it's/", "'/it\\u0027s/'"},
      {"a\\b\"c", "'a\\u005cb\\u0022c'"},
      {"</script><!--&", "'\\u003c/script\\u003e\\u003c!--\\u0026'"},
      {"\n\r\t", "'\\u000a\\u000d\\u0009'"},
      {"\xE6\xB8\xAF", "'\\u6e2f'"},             // a kanji
      {"\xE2\x80\xA8", "'\\u2028'"},             // a line separator ends no line
      {"\xF0\x9F\x90\x88", "'\\ud83d\\udc08'"},  // a surrogate pair
      {"\x83", "'\\u0083'"},                     // a byte that is not UTF-8
      {"", "''"},
  };
  for (const auto& c : cases) EXPECT_EQ(javascript_string(c.text), c.literal) << c.text;
  const std::string script = reload_script("/.events", "/it's/");
  EXPECT_NE(script.find("location.href='/it\\u0027s/'"), std::string::npos);
  EXPECT_EQ(script.find("'/it's/'"), std::string::npos);
}

}  // namespace
}  // namespace diarygen
