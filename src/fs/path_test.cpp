/*
 * Checks the path type on text alone, without touching the disk: the stored form, joining, taking
 * apart and changing the extension. Each table row gives a text and the exact text expected back.
 * Rows that depend on what the host reads as a root are chosen by platform.
 */
#include "fs/path.h"

#include <gtest/gtest.h>

namespace diarygen {
namespace {

TEST(Path, StoresEveryBackslashAsSlash) {
  EXPECT_EQ(path(L"C:\\site\\in").text(), L"C:/site/in");
  EXPECT_EQ(path(std::wstring(L"a\\\\b")).text(), L"a//b");
  EXPECT_TRUE(path().empty());
  // Equality compares the stored texts, so the kind of separator written does not matter, but a
  // trailing "/" does.
  EXPECT_EQ(path(L"a\\b"), path(L"a/b"));
  EXPECT_NE(path(L"a"), path(L"a/"));
}

TEST(Path, Appends) {
  struct append_case {
    const wchar_t* base;
    const wchar_t* text;
    const wchar_t* expected;
  };
  const append_case cases[] = {
      {L"", L"a", L"a"},      {L"a", L"", L"a"},     {L"", L"", L""},
      {L"a", L"b", L"a/b"},   {L"a/", L"b", L"a/b"}, {L"a", L"/b", L"a/b"},
      {L"a", L"\\b", L"a/b"}, {L"/", L"x", L"/x"},   {L"a", L"b\\c", L"a/b/c"},
      {L"C:", L"x", L"C:/x"},  // no drive names here: "C:" is a plain folder name
  };
  for (const append_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "base " << c.base << ", text " << c.text);
    path p(c.base);
    // The three ways to append, in place, with plain text and with another path, have to agree on
    // each row.
    p /= std::wstring(c.text);
    EXPECT_EQ(p.text(), c.expected);
    EXPECT_EQ((path(c.base) / c.text).text(), c.expected);
    EXPECT_EQ((path(c.base) / path(c.text)).text(), c.expected);
  }
}

TEST(Path, Decomposes) {
  struct decomposition_case {
    const wchar_t* text;
    bool complete;
    const wchar_t* leaf;
    const wchar_t* branch;  // has_branch exactly when not empty
  };
  // For "a/b/" the leaf starts at the end of the text, so it reads as "." and the branch is "a/b".
  // For "a//b" both separators before the leaf are dropped, giving "a". For "/x" nothing but the
  // root is left, and the root is kept as the branch.
  const decomposition_case cases[] = {
      {L"", false, L"", L""},
      {L"a", false, L"a", L""},
      {L"2008/01/a.txt", false, L"a.txt", L"2008/01"},
      {L"a\\b.txt", false, L"b.txt", L"a"},
      {L"a//b", false, L"b", L"a"},
      {L"a/b/", false, L".", L"a/b"},
      {L"/", true, L"/", L""},
      {L"//", true, L"/", L""},
      {L"/x", true, L"x", L"/"},
      {L"/site/in", true, L"in", L"/site"},
      {L"/site/in/", true, L".", L"/site/in"},
      {L"C:", false, L"C:", L""},
#ifdef _WIN32
      // Drives and network shares are roots.
      {L"//x", true, L"x", L""},
      {L"C:\\x", true, L"x", L"C:/"},
      {L"C:/", true, L".", L""},
      {L"//server/share/a/b", true, L"b", L"//server/share/a"},
      {L"//server/share/a", true, L"a", L"//server/share/"},
#else
      {L"//x", true, L"x", L"/"},
      {L"C:\\x", false, L"x", L"C:"},  // no drive names here: "C:" is a plain folder name
#endif
      {L"a.b/notes", false, L"notes", L"a.b"},
      {L"..", false, L"..", L""},
  };
  for (const decomposition_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "path " << c.text);
    const path p(c.text);
    EXPECT_EQ(p.is_complete(), c.complete);
    EXPECT_EQ(p.leaf().text(), c.leaf);
    EXPECT_EQ(p.branch().text(), c.branch);
    EXPECT_EQ(p.has_branch(), *c.branch != L'\0');
  }
}

TEST(Path, ReplacesTheExtension) {
  struct extension_case {
    const wchar_t* text;
    const wchar_t* extension;
    const wchar_t* expected;
  };
  // Only a dot in the leaf counts, so "a.b/c" gains an extension and "x.tar.gz" loses just ".gz".
  // For "a/b/" the leaf "." is not in the text, so nothing is removed before ".html" is added. In
  // ".." the last dot is the extension; it goes, and "." plus ".html" gives "..html".
  const extension_case cases[] = {
      {L"2008/diary1.txt", L"html", L"2008/diary1.html"},
      {L"notes", L"html", L"notes.html"},
      {L"a.txt", L".md", L"a.md"},
      {L"a.b/c", L"html", L"a.b/c.html"},
      {L"a.txt", L"", L"a"},
      {L"x.tar.gz", L"html", L"x.tar.html"},
      {L"a/b/", L"html", L"a/b/.html"},  // the leaf after a trailing "/" is "."
      {L"/site/in/", L".md", L"/site/in/.md"},
      {L"..", L"html", L"..html"},
      {L"a\\b.txt", L"html", L"a/b.html"},
  };
  for (const extension_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "path " << c.text << ", extension " << c.extension);
    path p(c.text);
    EXPECT_EQ(p.replace_extension(c.extension).text(), c.expected);
  }
}

}  // namespace
}  // namespace diarygen
