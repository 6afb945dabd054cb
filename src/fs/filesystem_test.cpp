/*
 * Checks the path and folder operations mostly on real entries in temporary folders, from
 * completing and splitting paths by text, through the lenient lookup of names as patterns, to
 * listings and the creation of folder chains. The tests for one operation tend to share a pattern:
 * a table of cases, the entries made with make_entries, one call, then a comparison of path texts.
 * Expected listings are read back through host_order, because the enumeration order belongs to the
 * host. Failing calls are checked as closely as successful ones: a folder argument must keep its
 * text, and an output list must gain nothing.
 */
#include "fs/filesystem.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/regex.hpp>

#include "temp_dir.h"
#include "text/file_name.h"

namespace diarygen {
namespace {

using testing::temp_dir;

// Compared whole by expect_branch_error, so the wording is part of what glob_leaf must keep. The
// same text is raised for an empty name, although that has no branch.
constexpr char kBranchError[] = "basic_filesystem<CharT,TraitT> passing path has branch";

// Creates the entries below root: a name ending with "/" is a folder, any other a file.
void make_entries(const temp_dir& root, const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    // back() is undefined on an empty string, hence the first test. Tables list "2008/x.txt"
    // without an entry for "2008/", so they depend on the file branch creating parent folders too.
    if (!entry.empty() && entry.back() == '/') {
      std::filesystem::create_directories(root.file(entry));
    } else {
      testing::write_bytes(root.file(entry), "x");
    }
  }
}

// Vectors of text compare element by element, so a comparison through this also fixes the order of
// a listing.
std::vector<std::wstring> texts(const std::vector<path>& paths) {
  std::vector<std::wstring> out;
  for (const path& p : paths) out.push_back(p.text());
  return out;
}

// The entries of folder as complete paths, in the order the host enumerates them.
std::vector<std::wstring> host_order(const std::string& folder) {
  std::vector<std::wstring> out;
  // The iterator leaves out "." and "..", and each entry path starts with folder as it was given.
  // Callers therefore have to pass a complete folder without a trailing "/" to get texts equal to
  // those of a listing.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    out.push_back(from_file_name(entry.path().native()));
  }
  return out;
}

std::vector<std::string> all_below(const temp_dir& root) {
  std::vector<std::string> out;
  // The order is unspecified, so callers sort the result or look only at its size. Links to
  // folders are not entered by default.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path())) {
    out.push_back(entry.path().lexically_relative(root.path()).string());
  }
  return out;
}

template <class Action>
void expect_branch_error(Action action) {
  try {
    action();
    // ADD_FAILURE records the failure without throwing, so it cannot land in the catch below. An
    // exception of another type leaves the function and fails the calling test.
    ADD_FAILURE() << "no argument error raised";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), kBranchError);
  }
}

TEST(CompletePath, ResolvesByTextAgainstTheBase) {
  struct completion_case {
    const wchar_t* p;
    const wchar_t* base;
    const wchar_t* expected;
  };
  // For "a/./b/../c" on "/site", "." is dropped and ".." takes b off again, leaving "/site/a/c".
  // For "../../.." on "/site/in", two steps reach the root and the third stays there. A backslash
  // counts as a separator, so "\x\y" is complete and ignores the base.
  const completion_case cases[] = {
      {L"in", L"/site", L"/site/in"},
      {L"", L"/site/in", L"/site/in"},
      {L".", L"/site/in", L"/site/in"},
      {L"..", L"/site/in", L"/site"},
      {L"src/", L"/site", L"/site/src"},
      {L"src\\", L"/site", L"/site/src"},
      {L"a/./b/../c", L"/site", L"/site/a/c"},
      {L"a//b", L"/site", L"/site/a/b"},
      {L"../../..", L"/site/in", L"/"},
      {L"/x/./y", L"/site", L"/x/y"},
      {L"\\x\\y", L"/site", L"/x/y"},
      {L"/", L"/site", L"/"},
      {L"x", L"/site/in/", L"/site/in/x"},
      {L"", L"/site/in/", L"/site/in"},
      {L"missing/../x", L"/no/such/folder", L"/no/such/folder/x"},
  };
  for (const completion_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "path " << c.p << ", base " << c.base);
    EXPECT_EQ(filesystem::complete_path(c.p, c.base).text(), c.expected);
  }
}

TEST(CompletePath, ResolvesACompletePathByTextAlone) {
  struct resolve_case {
    const wchar_t* p;
    const wchar_t* expected;
  };
  // Only components that are exactly "." or ".." are special: ".b", "..c" and "..." are ordinary
  // names and must survive.
  const resolve_case cases[] = {
      {L"/", L"/"},
      {L"/a/./b/../c/", L"/a/c"},
      {L"//a//b", L"/a/b"},
      {L"/..", L"/"},
      {L"/a/.b/..c/...", L"/a/.b/..c/..."},
      {L"/a/", L"/a"},
      {L"/a/.", L"/a"},
      {L"/a/b/..", L"/a"},
      {L"/a/b", L"/a/b"},
  };
  for (const resolve_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "path " << c.p);
    EXPECT_EQ(filesystem::complete_path(c.p).text(), c.expected);
  }
  // Links are not followed: "link/.." is the folder holding the link, not the target's parent.
  temp_dir dir;
  std::filesystem::create_directories(dir.file("a/b"));
  std::filesystem::create_symlink(dir.file("a/b"), dir.file("sub"));
  // Following the link would lead to a/b and then to its parent a. By text, ".." only removes
  // "sub", which leaves the temporary folder.
  EXPECT_EQ(filesystem::complete_path(dir.wfile("sub/..")).text(), dir.wpath());
}

TEST(CompletePath, UsesTheCurrentFolderWithoutABase) {
  // The current folder is shared by the whole process, so this test reads it and never changes it.
  const path cwd(host::current_folder());
  EXPECT_TRUE(cwd.is_complete());
  EXPECT_EQ(filesystem::complete_path(L"src/"), cwd / L"src");
  EXPECT_EQ(filesystem::complete_path(L"src/"), filesystem::complete_path(L"src"));
  EXPECT_EQ(filesystem::complete_path(L""), cwd);
  EXPECT_EQ(filesystem::complete_path(L"/a/../b"), path(L"/b"));
}

TEST(SplitHead, CutsAtTheFirstSeparator) {
  struct split_case {
    const wchar_t* p;
    const wchar_t* head;
    const wchar_t* rest;
  };
  // The separator goes to neither part. "a//b" gives "a" and "/b", so the next split yields an
  // empty head; without a separator the whole text is the head and the rest becomes empty, which
  // is what ends a walk over components.
  const split_case cases[] = {
      {L"C:/site/in", L"C:", L"site/in"},
      {L"/site/in", L"", L"site/in"},
      {L"in", L"in", L""},
      {L"/x/y", L"", L"x/y"},
      {L"a//b", L"a", L"/b"},
      {L"a/", L"a", L""},
      {L"", L"", L""},
  };
  for (const split_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "path " << c.p);
    path p(c.p);
    EXPECT_EQ(filesystem::split_head(L'/', p).text(), c.head);
    EXPECT_EQ(p.text(), c.rest);
  }
}

TEST(SplitLeaf, LeavesTheBranch) {
  path p(L"2008/01/a.txt");
  EXPECT_EQ(filesystem::split_leaf(p), path(L"a.txt"));
  EXPECT_EQ(p, path(L"2008/01"));
  // With a single component the branch is empty, not ".".
  p = L"a.txt";
  EXPECT_EQ(filesystem::split_leaf(p), path(L"a.txt"));
  EXPECT_TRUE(p.empty());
}

TEST(ListFolderPaths, ListsFilesAndFoldersInTheHostsOrder) {
  temp_dir dir;
  EXPECT_TRUE(filesystem::list_folder_paths(dir.wpath()).empty());
  make_entries(dir, {"b.txt", "2008/x.txt", "a.txt", "c/", ".hidden"});
  EXPECT_EQ(texts(filesystem::list_folder_paths(dir.wpath())), host_order(dir.path()));
  // Five entries, because 2008 counts once and its x.txt is not listed: a listing does not
  // descend. Hidden names are included.
  EXPECT_EQ(filesystem::list_folder_paths(dir.wpath()).size(), 5u);
  EXPECT_THROW(filesystem::list_folder_paths(dir.wfile("missing")),
               std::filesystem::filesystem_error);
  EXPECT_THROW(filesystem::list_folder_paths(dir.wfile("a.txt")),
               std::filesystem::filesystem_error);
}

TEST(ListFolderPaths, ListsANameThatIsNotUtf8SoItCanBeOpenedAgain) {
  temp_dir dir;
  // The byte 0xff never occurs in UTF-8, so the wide form has to carry it in a way that
  // to_file_name can turn back into the same byte. The host must accept such names for the test to
  // run.
  testing::write_bytes(dir.file("\xff.txt"), "raw");
  const std::vector<path> listed = filesystem::list_folder_paths(dir.wpath());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(host::exists(listed[0].text()));
  EXPECT_FALSE(host::is_folder(listed[0].text()));
  std::ifstream in(to_file_name(listed[0].text()), std::ios::binary);
  std::string content;
  // The file has no line end; getline still succeeds because it read characters before reaching
  // the end.
  EXPECT_TRUE(std::getline(in, content));
  EXPECT_EQ(content, "raw");
  EXPECT_EQ(texts(filesystem::list_folder(dir.wpath())), texts(listed));
}

TEST(FindLeaf, StepsIntoTheNameOrTheOnlyEntryItsPatternMatches) {
  struct find_case {
    std::vector<std::string> entries;
    const wchar_t* name;
    const char* expected;  // relative to the folder; nullptr when find_leaf fails
  };
  // An existing name wins over its reading as a pattern: "2008.01" finds the folder of that name
  // even though it would also match "2008-01". Without an exact entry, two matches are as bad as
  // none, and "2008" does not match "2008_old" because the whole leaf must match. The "abc" case
  // needs a host with case-sensitive names.
  const find_case cases[] = {
      {{"2008/"}, L"2008", "2008"},
      {{"2008_old/"}, L"2008", nullptr},
      {{"2008/", "x.txt"}, L"200[0-9]", "2008"},
      {{"2008/", "2009/"}, L"200[0-9]", nullptr},
      {{"2008-01/"}, L"2008.01", "2008-01"},
      {{"2008.01/", "2008-01/"}, L"2008.01", "2008.01"},
      {{"a.txt"}, L"a.txt", "a.txt"},
      {{"Abc/"}, L"abc", nullptr},
      {{"x/"}, L"a/b", nullptr},
      {{"x/"}, L"", nullptr},
      {{"x/"}, L"a(", nullptr},
      {{}, L"a(", nullptr},
      {{"x/"}, L".", ""},
  };
  for (const find_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "name " << c.name);
    temp_dir dir;
    make_entries(dir, c.entries);
    path folder(dir.wpath());
    const bool found = filesystem::find_leaf(folder, c.name);
    EXPECT_EQ(found, c.expected != nullptr);
    // An empty expected text completes to the folder itself, so "." counts as found with the
    // folder unchanged, while nullptr stands for failure.
    const path expected = c.expected
                              ? filesystem::complete_path(from_file_name(c.expected), dir.wpath())
                              : path(dir.wpath());
    EXPECT_EQ(folder.text(), expected.text());
  }
}

TEST(FindLeaf, StepsToTheParentAndFailsInAMissingFolder) {
  temp_dir dir;
  make_entries(dir, {"2008/"});
  path folder(dir.wfile("2008"));
  // The parent exists, so ".." is taken as a step up and never read as a pattern, where it would
  // match any name of two characters.
  EXPECT_TRUE(filesystem::find_leaf(folder, L".."));
  EXPECT_EQ(folder.text(), dir.wpath());
  path missing(dir.wfile("missing"));
  EXPECT_FALSE(filesystem::find_leaf(missing, L"x"));
  EXPECT_EQ(missing.text(), dir.wfile("missing"));
}

TEST(MakeFolder, CreatesAMissingFolderOnly) {
  temp_dir dir;
  file_access files;
  make_entries(dir, {"a.txt"});
  EXPECT_TRUE(filesystem::make_folder(files, dir.wpath(), L"2008"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("2008")));
  // False does not mean that the folder is missing: it is also the answer when the folder was
  // already there.
  EXPECT_FALSE(filesystem::make_folder(files, dir.wpath(), L"2008"));
  EXPECT_FALSE(filesystem::make_folder(files, dir.wfile("missing"), L"x"));
  EXPECT_FALSE(filesystem::make_folder(files, dir.wpath(), L"a.txt"));
  // Only a.txt and 2008 remain, so the failed calls left nothing behind, not even the missing
  // parent.
  EXPECT_EQ(all_below(dir).size(), 2u);
}

TEST(GlobLeaf, AppendsAFileOrAFoldersEntries) {
  temp_dir dir;
  make_entries(dir, {"a.txt", "2008/x.txt", "2008/y.txt"});
  // An element already in the list shows that glob_leaf appends and does not clear.
  std::vector<path> out = {L"/kept"};
  filesystem::glob_leaf(dir.wpath(), L"a.txt", out);
  std::vector<std::wstring> expected = {L"/kept", dir.wfile("a.txt")};
  EXPECT_EQ(texts(out), expected);
  filesystem::glob_leaf(dir.wpath(), L"2008", out);
  for (const std::wstring& entry : host_order(dir.file("2008"))) expected.push_back(entry);
  EXPECT_EQ(texts(out), expected);
}

TEST(GlobLeaf, AppendsWhatEveryMatchingEntryDenotesInListingOrder) {
  temp_dir dir;
  make_entries(dir, {"a1.txt", "a2/inner.txt", "b.txt", "a3/"});
  std::vector<std::wstring> expected;
  // Each folder's content has to appear at the folder's own place in the listing. a3 matches the
  // pattern but is empty, so it adds nothing, and b.txt does not match.
  for (const std::wstring& entry : host_order(dir.path())) {
    const path p(entry);
    if (p.leaf() == path(L"a1.txt")) expected.push_back(entry);
    if (p.leaf() == path(L"a2")) expected.push_back(dir.wfile("a2/inner.txt"));
  }
  std::vector<path> out;
  filesystem::glob_leaf(dir.wpath(), L"a[0-9].*", out);
  EXPECT_EQ(texts(out), expected);
}

TEST(GlobLeaf, RaisesForAnInvalidPatternOnlyWhenAnEntryIsTested) {
  temp_dir dir;
  std::vector<path> out;
  EXPECT_NO_THROW(filesystem::glob_leaf(dir.wpath(), L"a(", out));
  EXPECT_TRUE(out.empty());
  make_entries(dir, {"x.txt"});
  // One entry is enough for the pattern to be compiled. glob_leaf lets the error through, where
  // find_leaf answers false for the same pattern.
  EXPECT_THROW(filesystem::glob_leaf(dir.wpath(), L"a(", out), boost::regex_error);
  EXPECT_TRUE(out.empty());
}

TEST(GlobLeaf, RaisesTheArgumentErrorForAnEmptyNameOrABranch) {
  temp_dir dir;
  make_entries(dir, {"a/b.txt"});
  std::vector<path> out;
  // "a/b.txt" exists, so the name must be refused before any lookup; a leading "/" counts as a
  // branch too.
  for (const wchar_t* name : {L"", L"a/b.txt", L"/a"}) {
    SCOPED_TRACE(::testing::Message() << "name " << name);
    expect_branch_error([&] { filesystem::glob_leaf(dir.wpath(), name, out); });
  }
  EXPECT_TRUE(out.empty());
}

// A name holding a backslash would be stored with "/" in its place and name another entry, one
// folder up for "..\x"; the listing raises instead, and the lenient steps answer false.
TEST(ListFolderPaths, RaisesForANameHoldingABackslash) {
  // On the host a backslash is an ordinary character of a name. Read as a separator, "\x" and "x\"
  // would both lead to the plain entry x made beside them.
  for (const char* name : {"x\\y", "..\\x", "\\x", "x\\"}) {
    temp_dir dir;
    make_entries(dir, {"a.txt", name, "x"});
    try {
      filesystem::list_folder_paths(dir.wpath());
      ADD_FAILURE() << "no error for " << name;
    } catch (const std::filesystem::filesystem_error& e) {
      EXPECT_EQ(e.path1().string(), dir.file(name));
      EXPECT_EQ(e.code(), std::errc::invalid_argument);
    }
    EXPECT_THROW(filesystem::list_folder(dir.wpath()), std::filesystem::filesystem_error);
    std::vector<path> out;
    // No entry is called y, so both this call and find_leaf have to list the folder and so meet
    // the refused name. An existing name such as a.txt would be found without a listing.
    EXPECT_THROW(filesystem::glob_leaf(dir.wpath(), L"y", out), std::filesystem::filesystem_error);
    path folder = dir.wpath();
    EXPECT_FALSE(filesystem::find_leaf(folder, L"y"));
  }
}

TEST(GlobPath, ResolvesEveryComponentButTheLastToOneEntry) {
  temp_dir dir;
  make_entries(dir, {"2008/01/a.txt", "2009/b.txt", "2009-x/c.txt", "notes.txt"});
  struct glob_case {
    const wchar_t* pattern;
    std::vector<std::string> expected;
  };
  // A last component that is a folder gives its entries, so "2008/01" yields the file inside it.
  // In "20.8/01/a.txt" the first component matches only 2008, and the result carries the real
  // name, not the pattern.
  const glob_case cases[] = {
      {L"notes.txt", {"notes.txt"}},
      {L"2008/01", {"2008/01/a.txt"}},
      {L"2008/0./a.txt", {"2008/01/a.txt"}},
      {L"20.8/01/a.txt", {"2008/01/a.txt"}},
      {L"2009/[a-z].txt", {"2009/b.txt"}},
      {L"200.*/b.txt", {}},  // two folders match
      {L"missing/a.txt", {}},
      {L"2008/missing", {}},
  };
  for (const glob_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pattern " << c.pattern);
    std::vector<std::wstring> expected;
    for (const std::string& e : c.expected) expected.push_back(dir.wfile(e));
    EXPECT_EQ(texts(filesystem::glob_path(dir.wpath(), c.pattern)), expected);
  }
  const std::vector<std::wstring> file = {dir.wfile("notes.txt")};
  // A complete pattern ignores the base, which need not exist.
  EXPECT_EQ(texts(filesystem::glob_path(L"/nowhere", dir.wfile("notes.txt"))), file);
}

TEST(GlobPath, RaisesTheErrorsOfAnUnresolvedComponent) {
  temp_dir dir;
  make_entries(dir, {"x/y.txt"});
  EXPECT_THROW(filesystem::glob_path(dir.wpath(), L"a(/y.txt"), boost::regex_error);
  EXPECT_THROW(filesystem::glob_path(dir.wpath(), L"x/a("), boost::regex_error);
  // Nothing in x matches "missing", so the walk stops there and the invalid "a(" is never read.
  EXPECT_TRUE(filesystem::glob_path(dir.wpath(), L"x/missing/a(/y").empty());
  // y.txt is entered like any existing entry; the error comes from listing it to look for z.
  EXPECT_THROW(filesystem::glob_path(dir.wpath(), L"x/y.txt/z"), std::filesystem::filesystem_error);
}

TEST(ListFolder, ListsTheEntriesOfAFolderOnly) {
  temp_dir dir;
  make_entries(dir, {"a.txt", "2008/x.txt"});
  const std::vector<path> listed = filesystem::list_folder(dir.wpath());
  EXPECT_EQ(texts(listed), host_order(dir.path()));
  EXPECT_EQ(listed.size(), 2u);
  // Entry paths must be the folder plus the name, with no trace of a "." component used to reach
  // the folder.
  for (const path& p : listed) EXPECT_EQ(p.text().find(L"/./"), std::wstring::npos);
  EXPECT_EQ(texts(filesystem::list_folder(dir.wpath() + L"/")), texts(listed));
  EXPECT_EQ(texts(filesystem::list_folder(dir.wfile("2008/.."))), texts(listed));
}

TEST(ListFolder, GivesNothingForAnEmptyOrMissingFolder) {
  temp_dir dir;
  make_entries(dir, {"empty/", "x.txt"});
  EXPECT_TRUE(filesystem::list_folder(dir.wfile("empty")).empty());
  // The missing name is tried as a pattern against "empty" and "x.txt", matches neither, and gives
  // an empty list instead of the error list_folder_paths raises.
  EXPECT_TRUE(filesystem::list_folder(dir.wfile("missing")).empty());
  EXPECT_TRUE(filesystem::list_folder(dir.wfile("missing/deeper")).empty());
}

TEST(ListFolder, ReadsAMissingFolderNameAsAPattern) {
  temp_dir dir;
  make_entries(dir, {"2008-01/a.txt"});
  const std::vector<std::wstring> expected = {dir.wfile("2008-01/a.txt")};
  EXPECT_EQ(texts(filesystem::list_folder(dir.wfile("2008.01"))), expected);
}

TEST(ChangeFolder, EntersEveryComponentOrLeavesTheFolder) {
  temp_dir dir;
  make_entries(dir, {"2008/01/", "2009/"});
  struct change_case {
    std::wstring rel;
    const char* expected;  // relative to the folder; nullptr when change_folder fails
  };
  // "200." fits both 2008 and 2009 and is refused. "2008//01" and the empty path each contain an
  // empty component, which find_leaf rejects. A complete path is walked from its own root, not
  // from folder.
  const change_case cases[] = {
      {L"2008", "2008"},       {L"2008/01", "2008/01"},
      {L"20.8/0.", "2008/01"}, {L"2008/missing", nullptr},
      {L"200.", nullptr},      {L"2008//01", nullptr},
      {L"", nullptr},          {dir.wfile("2009"), "2009"},
      {L"..", ".."},
  };
  for (const change_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rel " << c.rel);
    path folder(dir.wpath());
    EXPECT_EQ(filesystem::change_folder(folder, c.rel), c.expected != nullptr);
    const path expected = c.expected
                              ? filesystem::complete_path(from_file_name(c.expected), dir.wpath())
                              : path(dir.wpath());
    EXPECT_EQ(folder.text(), expected.text());
  }
  path folder(dir.wpath());
  // The root leaves no component to enter, yet it succeeds, unlike the empty path.
  EXPECT_TRUE(filesystem::change_folder(folder, L"/"));
  EXPECT_EQ(folder, path(L"/"));
}

TEST(MakeBranch, CreatesTheMissingFoldersOfAFilePath) {
  struct branch_case {
    std::vector<std::string> entries;
    const wchar_t* rel;
    std::vector<std::string> expected;  // every entry below the base afterwards, sorted
  };
  // "2008.01" matches the existing 2008-01, so no second folder is made. a.txt is entered although
  // it is a file, and the chain ends when b cannot be created in it. In "a/../b" the folder a is
  // created before ".." steps back out, so both a and b remain.
  const branch_case cases[] = {
      {{}, L"2008/01/diary1.html", {"2008", "2008/01"}},
      {{"2008/"}, L"2008/01/diary1.html", {"2008", "2008/01"}},
      {{}, L"diary1.html", {}},
      {{"2008-01/"}, L"2008.01/x.html", {"2008-01"}},
      {{"a.txt"}, L"a.txt/b/x.html", {"a.txt"}},
      {{}, L"a/../b/x.html", {"a", "b"}},
  };
  for (const branch_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rel " << c.rel);
    temp_dir dir;
    make_entries(dir, c.entries);
    const path base(dir.wpath());
    file_access files;
    filesystem::make_branch(files, c.rel, base);
    EXPECT_EQ(base.text(), dir.wpath());
    std::vector<std::string> below = all_below(dir);
    std::sort(below.begin(), below.end());
    EXPECT_EQ(below, c.expected);
  }
}

TEST(MakeBranch, CreatesNothingBelowAMissingBase) {
  temp_dir dir;
  file_access files;
  // The base is not part of the chain and is not created, so the first folder already fails and
  // the call returns without raising.
  filesystem::make_branch(files, L"2008/01/x.html", dir.wfile("missing"));
  EXPECT_TRUE(all_below(dir).empty());
}

}  // namespace
}  // namespace diarygen
