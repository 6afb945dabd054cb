/*
 * Pins what feed_text makes of a text for the two places it can go, text and address, under the
 * two readings, formats and as_written. The first test runs a table under formats, the second
 * holds the same kind of input against as_written, and the last feeds each result back in. The
 * calls take their input and options as arguments, so the rows can stand in any order.
 */
#include "site/feed_text.h"

#include <gtest/gtest.h>

#include <string>

namespace diarygen {
namespace {

// One row of the table: the input and what it must become in each place. Both results are for
// value_reading::formats.
struct feed_text_case {
  std::wstring text;
  std::wstring in_text;     // feed_place::text
  std::wstring in_address;  // feed_place::address
};

// A reference is kept only when it is complete and names a character XML allows: "&#9;" stays,
// while "&#31;", "&#x110000;" and "&#x41" without its semicolon get their "&" escaped. With
// formats, the characters before "&" matter too: in "$$&" the two dollars belong together, so the
// "&" is left over and becomes "&amp;", whereas "$&" alone stays.
TEST(FeedText, EscapesWhatIsNoXmlAndKeepsWhatIs) {
  const feed_text_case cases[] = {
      {L"", L"", L""},
      {L"plain 日本語", L"plain 日本語", L"plain 日本語"},
      {L"a < b > c & d", L"a &lt; b &gt; c &amp; d", L"a &lt; b &gt; c &amp; d"},
      {L"\"q\" 'a'", L"\"q\" 'a'", L"&quot;q&quot; 'a'"},
      {L"&amp;&lt;&gt;&quot;&apos;", L"&amp;&lt;&gt;&quot;&apos;", L"&amp;&lt;&gt;&quot;&apos;"},
      {L"&#65;&#x41;&#0065;&#x10FFFF;&#9;", L"&#65;&#x41;&#0065;&#x10FFFF;&#9;",
       L"&#65;&#x41;&#0065;&#x10FFFF;&#9;"},
      {L"&#x110000;&#99999999999999999999;&#xFFFF;&#31;",
       L"&amp;#x110000;&amp;#99999999999999999999;&amp;#xFFFF;&amp;#31;",
       L"&amp;#x110000;&amp;#99999999999999999999;&amp;#xFFFF;&amp;#31;"},
      {L"&#x41&#65 &#-1; &#+1;", L"&amp;#x41&amp;#65 &amp;#-1; &amp;#+1;",
       L"&amp;#x41&amp;#65 &amp;#-1; &amp;#+1;"},
      // HTML's names: the character itself, escaped in turn where it must be.
      {L"&nbsp;&eacute;&NotEqualTilde;", L"\u00A0\u00E9\u2242\u0338", L"\u00A0\u00E9\u2242\u0338"},
      {L"&AMP;&LT;&GT;&QUOT;", L"&amp;&lt;&gt;\"", L"&amp;&lt;&gt;&quot;"},
      {L"&Tab;&NewLine;", L"\t\n", L"\t\n"},
      {L"&nosuchname; &amp &;; &a-b; & ;", L"&amp;nosuchname; &amp;amp &amp;;; &amp;a-b; &amp; ;",
       L"&amp;nosuchname; &amp;amp &amp;;; &amp;a-b; &amp; ;"},
      // Format forms stay forms: "$&" is the match, "$$" and a backslash before "$" a "$".
      {L"$& $$& \\$& \\\\$& $", L"$& $$&amp; \\$&amp; \\\\$& $", L"$& $$&amp; \\$&amp; \\\\$& $"},
      {L"\\& \\< \\", L"\\&amp; \\&lt; \\", L"\\&amp; \\&lt; \\"},
      // Characters XML does not allow.
      {std::wstring(L"a\0b\x01\x08\x0B\x0C\x0E\x1F", 9),
       L"a\uFFFDb\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD",
       L"a\uFFFDb\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {L"\t\n\r\x7F\x85", L"\t\n\r\x7F\x85", L"\t\n\r\x7F\x85"},
      {L"\xFFFE\xFFFF\xFFFD", L"\uFFFD\uFFFD\uFFFD", L"\uFFFD\uFFFD\uFFFD"},
      {std::wstring(1, wchar_t{0xD800}) + L"x" + std::wstring(1, wchar_t{0xDC80}), L"\uFFFDx\uFFFD",
       L"\uFFFDx\uFFFD"},
      {L"\U0001F600", L"\U0001F600", L"\U0001F600"},
  };
  // The two places differ only in the rows that yield a double quote, written as itself or as
  // "&QUOT;": it stays in text and becomes "&quot;" in an address.
  for (const feed_text_case& c : cases) {
    EXPECT_EQ(feed_text(c.text, feed_place::text, value_reading::formats), c.in_text)
        << ::testing::PrintToString(c.text);
    EXPECT_EQ(feed_text(c.text, feed_place::address, value_reading::formats), c.in_address)
        << ::testing::PrintToString(c.text);
  }
}

// Values inserted as written have no forms: every "&" of "$&" is a character.
TEST(FeedText, ValuesAsWrittenHaveNoForms) {
  // The input has no double quote, so one expected text serves both places.
  for (const feed_place place : {feed_place::text, feed_place::address}) {
    EXPECT_EQ(feed_text(L"$& $$& \\$& \\& a<b", place, value_reading::as_written),
              L"$&amp; $$&amp; \\$&amp; \\&amp; a&lt;b");
    // Reading a value as written switches off the "$" and backslash forms, not the references:
    // "&amp;" and "&#38;" stay, "&nbsp;" still becomes its character, and "&x" without a semicolon
    // is escaped.
    EXPECT_EQ(feed_text(L"&amp; &nbsp; &#38; &x", place, value_reading::as_written),
              L"&amp; \u00A0 &#38; &amp;x");
  }
}

// What feed_text gives is well-formed already and comes back unchanged.
TEST(FeedText, IsIdempotent) {
  const std::wstring texts[] = {L"a < b & c &nbsp; &bogus; \"x\"", L"&AMP;&#0;\x01", L"$$&\\$&"};
  for (const std::wstring& text : texts) {
    for (const feed_place place : {feed_place::text, feed_place::address}) {
      for (const value_reading reading : {value_reading::formats, value_reading::as_written}) {
        // The second pass meets the "&amp;" of the first and must know it for a reference, or "&"
        // would grow to "&amp;amp;".
        const std::wstring once = feed_text(text, place, reading);
        EXPECT_EQ(feed_text(once, place, reading), once) << ::testing::PrintToString(text);
      }
    }
  }
}

}  // namespace
}  // namespace diarygen
