#include "config/basic_xml.h"

#include <gtest/gtest.h>

#include "config/config_parser.h"
#include "text/run_error.h"

namespace diarygen {
namespace {

using xml = basic_xml;

xml element(const std::wstring& name, const std::wstring& text) {
  xml n(name);
  n.set_text(text);
  return n;
}

TEST(BasicXml, ChildFindsTheFirstOfThatNameOrThrows) {
  xml root(L"config");
  root.add_child(element(L"in", L"first"));
  root.add_child(element(L"in", L"second"));
  EXPECT_EQ(root.child(L"in").text, L"first");
  root.child(L"in").set_text(L"changed");
  EXPECT_EQ(root.children[0].text, L"changed");
  try {
    root.child(L"IN");
    FAIL();
  } catch (const run_error& e) {
    EXPECT_EQ(e.message(), L"basic_xml<CharT> search string not found");
  }
  EXPECT_EQ(root.find_child(L"IN"), nullptr);
  EXPECT_EQ(root.find_child(L"in"), &root.children[0]);
}

TEST(BasicXml, TextAndChildrenExcludeEachOther) {
  xml n(L"a");
  n.set_text(L"t");
  n.add_child(xml(L"b"));
  EXPECT_EQ(n.text, L"");
  n.set_text(L"u");
  EXPECT_TRUE(n.children.empty());
}

TEST(BasicXml, SerializesWithTabsAndNoFinalLineEnd) {
  xml root(L"config");
  root.attributes.push_back({L"v", L"1\\\""});
  root.add_child(element(L"in", L"src"));
  xml category(L"category");
  category.add_child(element(L"item", L"a"));
  category.add_child(element(L"item", L"b"));
  root.add_child(category);
  root.add_child(xml(L"empty"));
  EXPECT_EQ(root.serialize(),
            L"<config v=\"1\\\"\">\n\t<in>src</in>\n\t<category>\n\t\t<item>a</item>\n"
            L"\t\t<item>b</item>\n\t</category>\n\t<empty></empty>\n</config>");
}

TEST(BasicXml, TextSerialization) {
  struct text_case {
    const wchar_t* text;
    const wchar_t* written;
  };
  const text_case cases[] = {
      {L"a<b>c", L"a\\b\\c"},  // brackets set by the program become backslashes
      {L"C:\\site\\in", L"C:\\site\\in"},
      {L"a\\<b\\>c", L"a\\<b\\>c"},  // escape pairs read from the file are kept
      {L"\n\t ", L"\n\t "},
      {L"ends\\", L"ends\\\\"},  // never an unpaired backslash before the closing tag
      {L"ends<", L"ends\\\\"},
      {L"x<\\", L"x\\\\"},
      {L"pair\\\\", L"pair\\\\"},
      // Not in the form the parser reads: no pair is kept, as one could lose its backslash to
      // the backslash of a bracket before it.
      {L"yt>\\<ext", L"yt\\\\\\ext"},
      {L"a\\<b>", L"a\\\\b\\\\"},
  };
  for (const text_case& c : cases) {
    const std::wstring written = element(L"t", c.text).serialize();
    EXPECT_EQ(written, std::wstring(L"<t>") + c.written + L"</t>") << c.text;
    xml read;
    EXPECT_TRUE(config_parser().parse(written, read)) << c.text;
    EXPECT_EQ(read.serialize(), written) << c.text;
  }
}

}  // namespace
}  // namespace diarygen
