/*
 * Checks the tag parser through its public parse: which texts match, what tree they give, how
 * failures and mismatched tags are told apart, and how deep nesting and long values behave. Two
 * helpers carry most cases, one returning only whether a text matches and the other the tree. Each
 * call uses a fresh parser, so no state passes between cases. The white-space test is checked
 * separately at the end.
 */
#include "config/config_parser.h"

#include <gtest/gtest.h>

#include "config/white_space.h"
#include "text/run_error.h"

namespace diarygen {
namespace {

using xml = basic_xml;

// parse throws for a text that matches apart from a closing name, and that exception passes
// through here, so such texts belong in the mismatch test.
bool parses(const std::wstring& text) {
  xml tree;
  return config_parser().parse(text, tree);
}

xml parsed(const std::wstring& text) {
  xml tree;
  // This expectation does not stop the test: after a failed parse the caller goes on with a
  // default tree.
  EXPECT_TRUE(config_parser().parse(text, tree)) << text;
  return tree;
}

TEST(Parser, WhatTheGrammarAccepts) {
  struct grammar_case {
    const wchar_t* text;
    bool matches;
  };
  // These are C++ literals, so each doubled backslash reaches the parser as one. In C:\site\in
  // each backslash merely takes the letter after it, and the closing tag stays intact.
  const grammar_case cases[] = {
      {L"<c></c>", true},
      {L" \r\n\t<c>x</c>\r\n ", true},
      {L"\ufeff<c></c>", false},  // a byte-order mark is not white space
      {L"<?xml version=\"1.0\"?><c></c>", false},
      {L"<c></c><d></d>", false},     // a second root
      {L"<c>C:\\site\\</c>", false},  // trailing backslash escapes the "<"
      {L"<c>C:\\site\\in</c>", true},
      {L"<c a=\"1\"></c>", true},
      {L"<c a=\"1\" b=\"2\"></c>", true},
      {L"<c  a=\"1\"></c>", false},  // two blanks before an attribute
      {L"<c a=\"1\" ></c>", false},  // blank before ">"
      {L"<c a = \"1\"></c>", false},
      {L"<c a='1'></c>", false},
      {L"<c a=\"<>\r\n\\\"\"></c>", true},
      {L"<c\ta=\"1\"></c>", true},
      {L"<c>\n\t<a>1</a>\n\t<b>2</b>\n</c>", true},
      {L"<c>text<a>1</a></c>", false},  // mixed content
      {L"<c><a>1</a>text</c>", false},
      {L"<c><br/></c>", false},  // no empty-element tags
      {L"<c><!-- x --></c>", false},
      {L"<c>&amp;</c>", true},
      {L"<c>a>b</c>", false},
      {L"<c>a\\>b\\<c</c>", true},
      {L"<c>\\</c>", false},
      {L"<c></ c>", false},
      {L"<c></c >", false},
      {L"< c></c>", false},
      {L"<c>", false},
      {L"", false},
      {L"<c><a></a></c", false},
      {L"<c><a>x</a><b>y</c>", false},  // unclosed child: no grammar match
  };
  // In the last case </c> closes <b> under a wrong name, yet the result is false and not an
  // exception, because <c> is still open when the text ends.
  for (const grammar_case& c : cases) EXPECT_EQ(parses(c.text), c.matches) << c.text;
}

TEST(Parser, BuildsTheTreeWithRawTexts) {
  const xml root = parsed(
      L"<config>\r\n\t<in>src\\dir</in>\r\n\t<index>\n\tauto\n</index>\r\n"
      L"\t<category x=\"a\\\"b\" y=\"\"><item>one</item><item></item></category>\r\n"
      L"\t<blank>  \n </blank></config>\n");
  EXPECT_EQ(root.name, L"config");
  // The blanks between child elements are skipped and never become text of the parent, unlike
  // those in <blank>, which has no child.
  EXPECT_EQ(root.text, L"");
  // Asserted, not expected, since a wrong count would make later indexing go out of range; the
  // same holds for the other two counts.
  ASSERT_EQ(root.children.size(), 4u);
  EXPECT_EQ(root.child(L"in").text, L"src\\dir");
  EXPECT_EQ(root.child(L"index").text, L"\n\tauto\n");
  const xml& category = root.child(L"category");
  ASSERT_EQ(category.attributes.size(), 2u);
  EXPECT_EQ(category.attributes[0].name, L"x");
  // Four characters, a\"b: the backslash that protects the quote stays in the value.
  EXPECT_EQ(category.attributes[0].value, L"a\\\"b");
  EXPECT_EQ(category.attributes[1].value, L"");
  ASSERT_EQ(category.children.size(), 2u);
  EXPECT_EQ(category.children[0].text, L"one");
  EXPECT_EQ(category.children[1].text, L"");
  EXPECT_EQ(root.child(L"blank").text, L"  \n ");
}

TEST(Parser, FailureLeavesTheTreeUntouched) {
  xml tree(L"before");
  // "mixed" is taken as the content of <c>, so the "<a>" after it stands where "</c>" is required.
  EXPECT_FALSE(config_parser().parse(L"<c>mixed<a></a></c>", tree));
  EXPECT_EQ(tree.name, L"before");
}

TEST(Parser, MismatchedClosingTagThrowsSayingWhere) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"<c></C>", L"config.txt:1: <c> is closed by </C>"},
      {L"<c><a>1</b></c>", L"config.txt:1: <a> is closed by </b>"},
      {L"<c>\n<a>1</a>\n</d>", L"config.txt:3: <c> of line 1 is closed by </d>"},
  };
  for (const auto& [text, where] : cases) {
    xml tree;
    try {
      config_parser().parse(text, tree);
      // Reached only when parse returns instead of throwing.
      ADD_FAILURE() << text;
    } catch (const run_error& e) {
      EXPECT_EQ(e.lines(), (std::vector<std::wstring>{L"parser<CharT> unmatch tag", where}));
    }
  }
  // A text that does not match as a whole reports nothing, even with a mismatch in it.
  EXPECT_FALSE(parses(L"<c><a>1</b>x</c>"));
}

TEST(Parser, WrittenTreeReadsBackTheSame) {
  const std::wstring text =
      L"<config>\n\t<in>a\\<b\\>c</in>\n\t<out>C:\\out</out>\n\t<category>\n"
      L"\t\t<item>x</item>\n\t</category>\n</config>";
  // The tree does not hold the blanks between elements, so this equality needs the text laid out
  // with the same line feeds and tabs that serialize writes.
  EXPECT_EQ(parsed(text).serialize(), text);
  xml tree = parsed(text);
  tree.child(L"category").children[0].set_text(L"ends in <");
  EXPECT_EQ(parsed(tree.serialize()).child(L"category").children[0].text, L"ends in \\\\");
}

TEST(Parser, DeepNestingIsBoundedNotACrash) {
  const auto nested = [](size_t depth) {
    std::wstring text;
    for (size_t i = 0; i < depth; ++i) text += L"<a>";
    for (size_t i = 0; i < depth; ++i) text += L"</a>";
    return text;
  };
  // Pins both sides of the limit: 1000 levels pass and 1001 fail. The 100000 levels stop at the
  // same check, long before the text ends.
  EXPECT_TRUE(parses(nested(config_parser::kMaxDepth)));
  EXPECT_FALSE(parses(nested(config_parser::kMaxDepth + 1)));
  EXPECT_FALSE(parses(nested(100000)));
}

TEST(Parser, LongTextIsParsed) {
  // 10 * 1024 * 1024 is 10485760 characters in a single value, which the parser walks in a loop.
  const std::wstring value(10 * 1024 * 1024, L'x');
  EXPECT_EQ(parsed(L"<c><v>" + value + L"</v></c>").child(L"v").text.size(), value.size());
}

TEST(WhiteSpace, FollowsTheUnicodeSpaceClass) {
  for (wchar_t c : {L' ', L'\t', L'\n', L'\v', L'\f', L'\r', L'\u3000', L'\u2003'}) {
    EXPECT_TRUE(is_white_space(c)) << static_cast<int>(c);
  }
  // The no-break space and the byte-order mark count as ordinary characters here, so they can be
  // part of a name.
  for (wchar_t c : {L'a', L'\u00a0', L'\ufeff', L'\0'}) {
    EXPECT_FALSE(is_white_space(c)) << static_cast<int>(c);
  }
}

}  // namespace
}  // namespace diarygen
