/*
 * Checks replace_placeholder from the outside: how a value is read as a format, how patterns
 * match, and what repeated and invalid patterns do. Most format rules sit in one table that a
 * single test walks through; the other tests change one text in successive calls, so the order of
 * their calls is part of what they check.
 */
#include "platform/placeholder.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <stdexcept>

namespace diarygen {
namespace {

// One row of the table. The pattern "<%x>" has no groups, so a value such as "$1" or "$+" inserts
// nothing, while "$&" and "$0" insert the whole match.
struct format_case {
  const wchar_t* text;
  const wchar_t* value;
  // The whole text after replacement, not just the inserted part.
  const wchar_t* expected;
};

// Each case replaces "<%x>" in text by value.
const format_case kFormatCases[] = {
    // Text around and between matches.
    {L"A<%x>B", L"v", L"AvB"},
    {L"<%x>-<%x>", L"v", L"v-v"},
    {L"no marker", L"v", L"no marker"},
    {L"A<%x>B<%x>C", L"", L"ABC"},
    {L"<%x><%x>", L"<%x>", L"<%x><%x>"},
    // The whole match, the text before and after it.
    {L"A<%x>B", L"$&", L"A<%x>B"},
    {L"A<%x>B", L"$MATCH", L"A<%x>B"},
    {L"A<%x>B", L"${^MATCH}", L"A<%x>B"},
    {L"A<%x>B", L"${MATCH}", L"A<%x>B"},
    {L"a<%x>b<%x>c", L"[$`]", L"a[a]b[b]c"},
    {L"A<%x>B", L"$PREMATCH", L"AAB"},
    {L"A<%x>B", L"${^PREMATCH}", L"AAB"},
    {L"a<%x>b<%x>c", L"[$']", L"a[b<%x>c]b[c]c"},
    {L"A<%x>B", L"$POSTMATCH", L"ABB"},
    {L"A<%x>B", L"${^POSTMATCH}", L"ABB"},
    // Sub-matches by number: every digit of the run is consumed.
    {L"A<%x>B", L"$100", L"AB"},
    {L"A<%x>B", L"$0", L"A<%x>B"},
    {L"A<%x>B", L"$00", L"A<%x>B"},
    {L"A<%x>B", L"${0}", L"A<%x>B"},
    {L"A<%x>B", L"${12}x", L"AxB"},
    {L"A<%x>B", L"$1x", L"AxB"},
    {L"A<%x>B", L"$+", L"AB"},
    {L"A<%x>B", L"$LAST_PAREN_MATCH", L"AB"},
    {L"A<%x>B", L"$LAST_SUBMATCH_RESULT", L"AB"},
    {L"A<%x>B", L"$^N", L"AB"},
    {L"A<%x>B", L"${^LAST_PAREN_MATCH}", L"AB"},
    {L"A<%x>B", L"${^LAST_SUBMATCH_RESULT}", L"AB"},
    {L"A<%x>B", L"${^^N}", L"AB"},
    {L"A<%x>B", L"${^N}", L"A${^N}B"},
    // A dollar sign standing for itself.
    {L"A<%x>B", L"$$", L"A$B"},
    {L"A<%x>B", L"$ 5", L"A$ 5B"},
    {L"A<%x>B", L"$-1$+1", L"A$-11B"},
    {L"A<%x>B", L"${1", L"A${1B"},
    {L"A<%x>B", L"$99999999999999999999", L"A$99999999999999999999B"},
    {L"A<%x>B", L"$q", L"A$qB"},
    {L"A<%x>B", L"5$", L"A5$B"},
    // Character escapes.
    {L"A<%x>B", L"\\a\\e\\f\\n\\r\\t\\v", L"A\a\x1b\f\n\r\t\vB"},
    {L"A<%x>B", L"\\x41", L"AAB"},
    {L"A<%x>B", L"\\x414", L"AA4B"},
    {L"A<%x>B", L"\\x{3042}", L"A\u3042B"},
    {L"A<%x>B", L"\\x 41\\x+41", L"Ax 41x+41B"},
    {L"A<%x>B", L"\\x{41", L"Ax{41B"},
    {L"A<%x>B", L"\\cA\\ca",
     L"A\x01\x01"
     L"B"},
    {L"A<%x>B", L"\\0101", L"AAB"},
    {L"A<%x>B", L"\\01011", L"AA1B"},
    {L"A<%x>B", L"\\1\\9", L"AB"},
    {L"A<%x>B", L"C:\\temp", L"AC:\tempB"},
    {L"A<%x>B", L"\\\\", L"A\\B"},
    {L"A<%x>B", L"\\q\\$", L"Aq$B"},
    {L"A<%x>B", L"x\\", L"Ax\\B"},
    // Case conversions.
    {L"A<%x>B", L"\\lXY", L"AxYB"},
    {L"A<%x>B", L"\\uxy", L"AXyB"},
    {L"A<%x>B", L"\\Uabc\\Ed", L"AABCdB"},
    {L"A<%x>B", L"\\LXYZ", L"AxyzB"},
    // Everything else is copied.
    {L"A<%x>B", L"&()?:", L"A&()?:B"},
    {L"A<%x>B", L"\u65e5\u8a18", L"A\u65e5\u8a18B"},
};

TEST(ReplacePlaceholder, InterpretsValueAsPerlFormat) {
  for (const format_case& c : kFormatCases) {
    std::wstring text = c.text;
    replace_placeholder(text, L"<%x>", c.value);
    // Rows have no names, so a failure prints the text and value to identify the row.
    EXPECT_EQ(text, c.expected) << "text " << testing::PrintToString(std::wstring(c.text))
                                << " value " << testing::PrintToString(std::wstring(c.value));
  }
}

TEST(ReplacePlaceholder, GreedyPatternsMatchFromFirstToLastBracket) {
  std::wstring text = L"x <a href=\"u\">one</a> y <b>two</b> z";
  // The match runs from "</a>" to the last bracket, the one ending "</b>", and takes " y <b>two"
  // with it.
  replace_placeholder(text, L"</.*>", L"");
  EXPECT_EQ(text, L"x <a href=\"u\">one z");
  // Only the opening tag is left by now. Run first, this pattern would have removed everything
  // from "<a" to "</b>".
  replace_placeholder(text, L"<.*>", L"");
  EXPECT_EQ(text, L"x one z");
}

TEST(ReplacePlaceholder, ReadsCountsAndBackReferencesInPatterns) {
  std::wstring text = L"aaa abab";
  // Three letters hold one match of two; the single one left over is too short for another.
  replace_placeholder(text, L"a{2}", L"x");
  EXPECT_EQ(text, L"xa abab");
  // The pattern needs "ab" twice in a row, but $1 inserts the group once, so "abab" shrinks to
  // "[ab]".
  replace_placeholder(text, L"(ab)\\1", L"[$1]");
  EXPECT_EQ(text, L"xa [ab]");
}

TEST(ReplacePlaceholder, SamePatternGivesSameResultEveryTime) {
  // The first pass compiles both patterns and the later ones find them in the cache, so a cached
  // pattern must act like a fresh one.
  for (int i = 0; i < 3; ++i) {
    std::wstring first = L"<%a>|<%b>";
    replace_placeholder(first, L"<%a>", L"1");
    // "$&" puts the marker itself back, and the inserted text is not searched again.
    replace_placeholder(first, L"<%b>", L"$&");
    EXPECT_EQ(first, L"1|<%b>");
  }
}

TEST(ReplacePlaceholder, InvalidPatternThrowsTheLibraryError) {
  std::wstring text = L"abc";
  // The error is thrown before the pattern reaches the cache, so the second call with it must
  // throw as well.
  EXPECT_THROW(replace_placeholder(text, L"a(", L"x"), boost::regex_error);
  // boost::regex_error derives from std::runtime_error, so callers can catch it without knowing
  // the library.
  EXPECT_THROW(replace_placeholder(text, L"a(", L"x"), std::runtime_error);
  // The text is assigned only after a successful replacement, so an error leaves it as it was.
  EXPECT_EQ(text, L"abc");
}

}  // namespace
}  // namespace diarygen
