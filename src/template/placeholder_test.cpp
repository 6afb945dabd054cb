/*
 * Pins down how a value is read as a format and checks that the shorter ways give the same text as
 * the regular-expression library. The table and the small tests state results by hand. The random
 * tests take replace_placeholder_by_pattern as their reference, so they prove agreement between
 * two ways, and it is the table that says what is right. formatted_part is tested both for what it
 * returns and for when it declines, and find_placeholder for the positions it reports.
 */
#include "template/placeholder.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>
#include "text/run_error.h"

namespace diarygen {
namespace {

// The position rules are easiest to see with "a<%x>b<%x>c": "$`" gives "a" and then "b", as the
// text before a match starts where the previous match ended, while "$'" reaches to the end of the
// text and gives "b<%x>c" and then "c". In the value "\\c$1" the escape takes the "$" with it,
// giving the character 4 and a plain "1", so no group is read. In "$-1$+1" the first "$" stands
// for itself, "$+" is empty and the last "1" is copied.
struct format_case {
  const wchar_t* text;
  const wchar_t* value;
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
    {L"A<%x>B", L"p$4294967296q", L"ApqB"},
    {L"A<%x>B", L"p${4294967296}q", L"ApqB"},
    {L"A<%x>B", L"p$2147483647q", L"ApqB"},
    {L"A<%x>B", L"p$2147483648q", L"ApqB"},
    {L"A<%x>B", L"p$99999999999999999999q", L"ApqB"},
    {L"A<%x>B", L"p${99999999999999999999}q", L"ApqB"},
    {L"A<%x>B", L"$000000000000000000000000", L"A<%x>B"},
    {L"A<%x>B", L"${000000000000000000000000}", L"A<%x>B"},
    {L"A<%x>B", L"$+", L"AB"},
    {L"A<%x>B", L"p$+{foo}q", L"Ap{foo}qB"},
    {L"A<%x>B", L"$+{", L"A{B"},
    {L"A<%x>B", L"\\U$+{ab}", L"A{AB}B"},
    {L"A<%x>B", L"$LAST_PAREN_MATCH", L"AB"},
    {L"A<%x>B", L"$LAST_SUBMATCH_RESULT", L"AB"},
    {L"A<%x>B", L"$^N", L"AB"},
    {L"A<%x>B", L"${^LAST_PAREN_MATCH}", L"AB"},
    {L"A<%x>B", L"${^LAST_SUBMATCH_RESULT}", L"AB"},
    {L"A<%x>B", L"${^^N}", L"AB"},
    {L"A<%x>B", L"p${^N}q", L"ApqB"},
    {L"A<%x>B", L"${N}", L"A${N}B"},
    // A dollar sign standing for itself.
    {L"A<%x>B", L"$$", L"A$B"},
    {L"A<%x>B", L"$ 5", L"A$ 5B"},
    {L"A<%x>B", L"$-1$+1", L"A$-11B"},
    {L"A<%x>B", L"${1", L"A${1B"},
    {L"A<%x>B", L"${4294967296q", L"A${4294967296qB"},
    {L"A<%x>B", L"$$4294967296", L"A$4294967296B"},
    {L"A<%x>B", L"\\$4294967296", L"A$4294967296B"},
    {L"A<%x>B", L"\\c$1",
     L"A\x04"
     L"1B"},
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

// "<%x>" is a literal placeholder, so replace_placeholder may take its shorter way for these
// cases; the values that use the text around a match are declined by formatted_part and go through
// the pattern.
TEST(ReplacePlaceholder, InterpretsValueAsPerlFormat) {
  for (const format_case& c : kFormatCases) {
    std::wstring text = c.text;
    replace_placeholder(text, L"<%x>", c.value);
    EXPECT_EQ(text, c.expected) << "text " << testing::PrintToString(std::wstring(c.text))
                                << " value " << testing::PrintToString(std::wstring(c.value));
  }
}

// ".*" takes as much as it can, so "</.*>" matches from "</a" to the last ">" and removes "</a> y
// <b>two</b>" in one piece. That leaves a single pair of brackets for "<.*>". In the other order
// "<.*>" would run from "<a" to the end of "</b>" and take "one" and "two" with it.
TEST(ReplacePlaceholder, GreedyPatternsMatchFromFirstToLastBracket) {
  std::wstring text = L"x <a href=\"u\">one</a> y <b>two</b> z";
  replace_placeholder(text, L"</.*>", L"");
  EXPECT_EQ(text, L"x <a href=\"u\">one z");
  replace_placeholder(text, L"<.*>", L"");
  EXPECT_EQ(text, L"x one z");
}

TEST(ReplacePlaceholder, ReadsCountsAndBackReferencesInPatterns) {
  std::wstring text = L"aaa abab";
  // These patterns hold characters that is_literal_placeholder refuses, so they go to the library.
  // "a{2}" takes the first two of three "a" and leaves the third.
  replace_placeholder(text, L"a{2}", L"x");
  EXPECT_EQ(text, L"xa abab");
  replace_placeholder(text, L"(ab)\\1", L"[$1]");
  EXPECT_EQ(text, L"xa [ab]");
  // A number that an int would wrap to 1 names a group the pattern does not have.
  text = L"abab";
  // The pattern has one group, "ab". 4294967297 is 2 to the 32nd plus 1, hence the wrap to 1, but
  // it is above the group count and both spellings give nothing. "$+" is the last group, followed
  // by a copied "{1}", and "${^N}" gives "ab" again.
  replace_placeholder(text, L"(ab)\\1", L"[$1|$4294967297|${4294967297}|$+{1}|${^N}]");
  EXPECT_EQ(text, L"[ab|||ab{1}|ab]");
}

// "$&" puts the placeholder back, which is why "<%b>" survives. Formatting it needs a compiled
// pattern, which later rounds take from the cache in compiled_pattern, so a pattern must work the
// same when it is used again.
TEST(ReplacePlaceholder, SamePatternGivesSameResultEveryTime) {
  for (int i = 0; i < 3; ++i) {
    std::wstring first = L"<%a>|<%b>";
    replace_placeholder(first, L"<%a>", L"1");
    replace_placeholder(first, L"<%b>", L"$&");
    EXPECT_EQ(first, L"1|<%b>");
  }
}

TEST(ReplacePlaceholder, InvalidPatternEndsTheRunWithTheLibrarysText) {
  std::wstring text = L"abc";
  try {
    replace_placeholder(text, L"a(", L"x");
    // Reached when nothing was thrown. The failure does not end the test, so the check on text
    // after the handler still runs.
    ADD_FAILURE() << "no error";
  } catch (const run_error& e) {
    // Looks for the words inside the message, so whatever else the library puts around them does
    // not matter.
    EXPECT_NE(e.message().find(L"Unmatched marking parenthesis"), std::wstring::npos);
  }
  // The pattern is compiled before text is assigned, so a bad pattern leaves text as it was.
  EXPECT_EQ(text, L"abc");
}

// Random texts made of pieces that matter to a literal placeholder or to a format.
std::wstring random_text(std::mt19937& random, const std::vector<std::wstring>& pieces,
                         size_t most) {
  std::wstring text;
  // Draws 0 to most pieces, so with most at 6 about one text in seven is empty.
  const size_t count = random() % (most + 1);
  for (size_t i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
  return text;
}

// Holds replace_placeholder against the library on short random inputs. Half placeholders in the
// text, such as "<%" followed by "x>", can join into a match, and the single characters of the
// value can build forms like "${^N}" or "\\c$". "PRE" next to "MATCH" makes a word that has to
// send the value through the pattern.
TEST(ReplacePlaceholder, ShortWayGivesWhatThePatternGives) {
  const std::vector<std::wstring> text_pieces = {L"a", L"<%x>", L"<%", L"x>", L"<",
                                                 L"%", L"$",    L"\\", L"\n", L"<%x><%x>"};
  const std::vector<std::wstring> value_pieces = {L"$",
                                                  L"\\",
                                                  L"`",
                                                  L"'",
                                                  L"&",
                                                  L"{",
                                                  L"}",
                                                  L"^",
                                                  L"0",
                                                  L"1",
                                                  L"9",
                                                  L"+",
                                                  L"N",
                                                  L"x",
                                                  L"l",
                                                  L"u",
                                                  L"L",
                                                  L"U",
                                                  L"E",
                                                  L"c",
                                                  L"a",
                                                  L"<%x>",
                                                  L"\u65e5",
                                                  L" ",
                                                  L"\n",
                                                  L"MATCH",
                                                  L"PREMATCH",
                                                  L"POSTMATCH",
                                                  L"LAST_PAREN_MATCH",
                                                  L"PRE",
                                                  L"POST",
                                                  L"4294967296"};
  std::mt19937 random(48);
  for (int round = 0; round < 50000; ++round) {
    // Text and value are drawn in separate statements, which fixes the order of the draws; as
    // arguments of one call their order would be left to the compiler.
    const std::wstring text = random_text(random, text_pieces, 6);
    const std::wstring value = random_text(random, value_pieces, 6);
    std::wstring expected = text;
    replace_placeholder_by_pattern(expected, L"<%x>", value);
    std::wstring actual = text;
    replace_placeholder(actual, L"<%x>", value);
    ASSERT_EQ(actual, expected) << "text " << testing::PrintToString(text) << " value "
                                << testing::PrintToString(value);
  }
}

// Long values are read as formats a part at a time, the parts ending after ">" and LF.
TEST(ReplacePlaceholder, LongValuesGiveWhatThePatternGives) {
  const std::vector<std::wstring> pieces = {
      L"$", L"$$", L"$&",  L"$1",     L"${1}",     L"$+{",         L"}",
      L"{", L"\\", L"\\n", L"\\U",    L"\\E",      L"l",           L"u",
      L"x", L">",  L"\n",  L"<p>",    L"`",        L"'",           L"+",
      L"^", L"N",  L"0",   L"\u65e5", L"PREMATCH", L"plain words", L"4294967296"};
  std::mt19937 random(21);
  for (int round = 0; round < 20000; ++round) {
    // Mostly plain text, as a body is, with a few forms among it.
    std::wstring value = std::wstring(40, L'a') + L">";
    // Adds 0 to 39 pieces to the 41 characters at the start, about a third of them from the list,
    // so forms end up beside a ">" or LF as well as far from one.
    for (int n = random() % 40; n > 0; --n) {
      value += random() % 3 == 0 ? pieces[random() % pieces.size()] : L"text>\n";
    }
    // The two matches have different surroundings: "$`" gives "[" at the first and "]" at the
    // second. A value formatted once and used for both would therefore be noticed.
    std::wstring expected = L"[<%x>]<%x>";
    replace_placeholder_by_pattern(expected, L"<%x>", value);
    std::wstring actual = L"[<%x>]<%x>";
    replace_placeholder(actual, L"<%x>", value);
    ASSERT_EQ(actual, expected) << testing::PrintToString(value);
  }
}

TEST(FormattedPart, OnlyForLiteralPlaceholdersAndValuesTheSameAtEveryMatch) {
  const std::wstring plain = L"plain <b>text</b>";
  EXPECT_EQ(formatted_part(L"<%x>", plain, true), plain);
  // "$$" is a dollar sign and the "1" after it is plain text, so no group is read; the doubled
  // backslash gives one, and "$&" gives the placeholder.
  EXPECT_EQ(formatted_part(L"<%x>", L"$$1 and \\\\ and $&", true), L"$1 and \\ and <%x>");
  for (const wchar_t* varies : {L"$`", L"$'", L"$PREMATCH", L"${^POSTMATCH}"}) {
    EXPECT_EQ(formatted_part(L"<%x>", varies, true), std::nullopt) << varies;
  }
  // What follows could change the meaning of each of these: "\\U" goes on into the next part, "$"
  // may begin a form, "$1" may grow into "$10", and a final backslash escapes the next character.
  // As the last part each is complete and gets a text.
  for (const wchar_t* runs_on : {L"a\\Ub", L"a$", L"$1", L"a\\"}) {
    EXPECT_EQ(formatted_part(L"<%x>", runs_on, false), std::nullopt) << runs_on;
    EXPECT_NE(formatted_part(L"<%x>", runs_on, true), std::nullopt) << runs_on;
  }
  // The value is plain, so it is the pattern that makes formatted_part decline. "<%x y>" is
  // refused for its space, which is not among the accepted characters.
  for (const wchar_t* pattern : {L"</.*>", L"a{2}", L"", L"<%x y>", L"(ab)\\1"}) {
    EXPECT_FALSE(is_literal_placeholder(pattern)) << pattern;
    EXPECT_EQ(formatted_part(pattern, plain, true), std::nullopt) << pattern;
  }
  EXPECT_TRUE(is_literal_placeholder(L"<!--newer_li-->"));
}

// formatted_part of each part, the last one last, collected into one text; nothing when it
// declines one.
std::optional<std::wstring> literal_text_of_parts(const std::wstring& placeholder,
                                                  const std::vector<std::wstring>& parts) {
  std::wstring text;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::optional<std::wstring> part =
        formatted_part(placeholder, parts[i], i + 1 == parts.size());
    // One declined part makes the rest useless, since the whole value then has to be read in one
    // go. With no parts at all the result is an empty text, not nothing.
    if (!part) return std::nullopt;
    text += *part;
  }
  return text;
}

// Whenever formatted_part accepts each part, the joined results must equal the whole value read by
// the library. The parts "$" and "$" show the danger: together they are "$$" and give one dollar
// sign, but read one by one they would give two, so the first has to be declined.
TEST(FormattedPart, PartsGiveWhatTheWholeValueGives) {
  const std::vector<std::wstring> pieces = {
      L"$",   L"$$", L"$&", L"$1", L"${", L"}", L"+", L"{", L"^", L"N",    L"MATCH",
      L"PRE", L"`",  L"'",  L"<",  L">",  L"a", L"9", L"0", L"_", L" ",    L"\n",
      L"\\",  L"\\", L"x",  L"c",  L"l",  L"L", L"u", L"U", L"E", L"<%x>", L"\u65e5"};
  std::mt19937 random(77);
  int taken = 0;
  for (int round = 0; round < 30000; ++round) {
    // Gives 0 to 3 parts, each of which may be empty. An empty part holds no format character and
    // is returned as it is, before ends_form_free would ask for its last character.
    std::vector<std::wstring> parts(random() % 4);
    for (std::wstring& part : parts) part = random_text(random, pieces, 4);
    std::wstring whole;
    for (const std::wstring& part : parts) whole += part;
    const std::optional<std::wstring> text = literal_text_of_parts(L"<%x>", parts);
    if (!text) continue;
    ++taken;
    std::wstring expected = L"[<%x>]";
    replace_placeholder_by_pattern(expected, L"<%x>", whole);
    ASSERT_EQ(L"[" + *text + L"]", expected) << testing::PrintToString(parts);
  }
  // Declined rounds are skipped above, so without this bound the test would also pass if
  // formatted_part declined everything.
  EXPECT_GT(taken, 5000) << "the short way is taken often";
  EXPECT_EQ(literal_text_of_parts(L"<.*>", {L"v"}), std::nullopt);
}

// The search goes by the "%" of the placeholder. The "%" at 2 and 4 are tried and dropped before
// the one at 6 gives the match at 5. From 6 on, that match starts too early, so the next is at 11,
// and from 12 there is none. "x" has no "%" and is found by its own last character.
TEST(FindPlaceholder, FindsTheFirstOccurrenceFromAPosition) {
  const std::wstring text = L"<<%x%<%x>>%<%x>";
  EXPECT_EQ(find_placeholder(text, L"<%x>", 0), 5u);
  EXPECT_EQ(find_placeholder(text, L"<%x>", 6), 11u);
  EXPECT_EQ(find_placeholder(text, L"<%x>", 12), std::wstring::npos);
  EXPECT_EQ(find_placeholder(text, L"x", 0), 3u);
}

}  // namespace
}  // namespace diarygen
