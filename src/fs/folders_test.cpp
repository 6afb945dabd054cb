/*
 * Exercises the path and folder operations, mostly on real trees laid out in a temp_dir.
 * make_entries builds the tree, an fs function is called on it, and the outcome is compared either
 * as path texts, through texts and host_order, or as the tree left behind, through all_below. The
 * order of a listing belongs to the host, so the expected order is read from the disk and not
 * written down. Table rows run under SCOPED_TRACE, which names the row that failed.
 */
#include "fs/folders.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_dir.h"
#include "text/file_name.h"
#include "text/run_error.h"

namespace diarygen {
namespace {

using testing::temp_dir;
using testing::tree_below;

// Creates the entries below root: a name ending with "/" is a folder, any other a file.
void make_entries(const temp_dir& root, const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    // back() is undefined on an empty string, hence the test in front of it.
    if (!entry.empty() && entry.back() == '/') {
      std::filesystem::create_directories(root.file(entry));
    } else {
      // An entry such as "2008/x.txt" comes here without its folder having been made, so the tests
      // rely on write_bytes to create it.
      testing::write_bytes(root.file(entry), "x");
    }
  }
}

std::vector<std::wstring> texts(const std::vector<path>& paths) {
  std::vector<std::wstring> out;
  for (const path& p : paths) out.push_back(p.text());
  return out;
}

// The entries of folder as complete paths, in the order the host enumerates them.
std::vector<std::wstring> host_order(const std::string& folder) {
  std::vector<std::wstring> out;
  // directory_iterator promises no particular order, so results are comparable only while the
  // folder stays unchanged between this walk and the listing under test.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    out.push_back(from_file_name(entry.path().native()));
  }
  return out;
}

// The names of everything below root, sorted, a folder's ending in "/".
std::vector<std::string> all_below(const temp_dir& root) {
  // The sorting reaches the expected lists of the callers: "200./" has to stand before "2008/"
  // because "." sorts before "8", and "Abc/" before "abc/".
  std::vector<std::string> names;
  for (const auto& item : tree_below(root.path())) names.push_back(item.first);
  return names;
}

TEST(CompletePath, ResolvesByTextAgainstTheBase) {
  struct completion_case {
    const wchar_t* p;
    const wchar_t* base;
    const wchar_t* expected;
  };
  // "../../.." against "/site/in" drops "in", then "site", and the third ".." stays at the root.
  // The last row names folders that need not exist, since completion works on text without asking
  // the host.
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
    EXPECT_EQ(fs::complete_path(c.p, c.base).text(), c.expected);
  }
}

TEST(CompletePath, ResolvesACompletePathByTextAlone) {
  struct resolve_case {
    const wchar_t* p;
    const wchar_t* expected;
  };
  // Only components that are exactly "." or ".." are special; ".b", "..c" and "..." are ordinary
  // names and stay.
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
    EXPECT_EQ(fs::complete_path(c.p).text(), c.expected);
  }
  // Links are not followed: "link/.." is the folder holding the link, not the target's parent.
  temp_dir dir;
  std::filesystem::create_directories(dir.file("a/b"));
  std::filesystem::create_symlink(dir.file("a/b"), dir.file("sub"));
  // Following the link would lead to "a/b" and its parent "a"; by text, "sub/.." cancels out and
  // leaves the temporary folder.
  EXPECT_EQ(fs::complete_path(dir.wfile("sub/..")).text(), dir.wpath());
}

TEST(CompletePath, UsesTheCurrentFolderWithoutABase) {
  std::wstring current;
  // An assertion, not an expectation, because the comparisons below mean nothing without the
  // current folder.
  ASSERT_TRUE(host::current_folder(current).ok());
  const path cwd(current);
  EXPECT_TRUE(cwd.is_complete());
  EXPECT_EQ(fs::complete_path(L"src/"), cwd / L"src");
  EXPECT_EQ(fs::complete_path(L"src/"), fs::complete_path(L"src"));
  EXPECT_EQ(fs::complete_path(L""), cwd);
  EXPECT_EQ(fs::complete_path(L"/a/../b"), path(L"/b"));
}

// split_leaf changes its argument, so p is assigned anew for the second case, where a single name
// has no branch and p ends up empty.
TEST(SplitLeaf, LeavesTheBranch) {
  path p(L"2008/01/a.txt");
  EXPECT_EQ(fs::split_leaf(p), path(L"a.txt"));
  EXPECT_EQ(p, path(L"2008/01"));
  p = L"a.txt";
  EXPECT_EQ(fs::split_leaf(p), path(L"a.txt"));
  EXPECT_TRUE(p.empty());
}

TEST(ListFolderEntries, ListsFilesAndFoldersInTheHostsOrder) {
  temp_dir dir;
  // An empty folder is a valid listing without entries, unlike the missing folder further down,
  // which throws.
  EXPECT_TRUE(fs::list_folder_entries(dir.wpath()).empty());
  make_entries(dir, {"b.txt", "2008/x.txt", "a.txt", "c/", ".hidden"});
  std::vector<path> items;
  for (const fs::listed_entry& entry : fs::list_folder_entries(dir.wpath())) {
    items.push_back(entry.item);
  }
  EXPECT_EQ(texts(items), host_order(dir.path()));
  // The five are "b.txt", "2008", "a.txt", "c" and ".hidden": hidden names count, while "x.txt"
  // lies one level deeper and does not.
  EXPECT_EQ(items.size(), 5u);
  EXPECT_EQ(texts(fs::list_folder(dir.wpath())), texts(items));
  EXPECT_THROW(fs::list_folder_entries(dir.wfile("missing")), run_error);
  // A file is an error here, whereas list_folder gives the file itself.
  EXPECT_THROW(fs::list_folder_entries(dir.wfile("a.txt")), run_error);
}

TEST(ListFolder, ListsANameThatIsNotUtf8SoItCanBeOpenedAgain) {
  temp_dir dir;
  // The byte 0xff never occurs in valid UTF-8. The name has to survive the way into wide text and
  // back through to_file_name, or the file could be listed but not opened.
  testing::write_bytes(dir.file("\xff.txt"), "raw");
  const std::vector<path> listed = fs::list_folder(dir.wpath());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(fs::exists(listed[0]));
  EXPECT_FALSE(fs::is_folder(listed[0]));
  std::ifstream in(to_file_name(listed[0].text()), std::ios::binary);
  std::string content;
  EXPECT_TRUE(std::getline(in, content));
  EXPECT_EQ(content, "raw");
  const std::vector<fs::listed_entry> entries = fs::list_folder_entries(dir.wpath());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].item, listed[0]);
}

// A folder component names the entry of that name, or else the only entry its pattern
// matches; each folder below holds "probe", which the listing then gives.
TEST(ListFolder, StepsIntoTheNameOrTheOnlyEntryItsPatternMatches) {
  struct step_case {
    std::vector<std::string> entries;
    const wchar_t* name;
    const char* expected;  // relative to the folder; nullptr when no folder is entered
  };
  // A pattern has to match the whole leaf, with case: "2008" does not enter "2008_old", nor "abc"
  // "Abc". An exact name wins over the pattern, so "2008.01" is entered although "2008-01" matches
  // too. In the last row "a(" raises nothing, as the folder has no entry to test it on.
  const step_case cases[] = {
      {{"2008/probe"}, L"2008", "2008/probe"},
      {{"2008_old/probe"}, L"2008", nullptr},
      {{"2008/probe", "x.txt"}, L"200[0-9]", "2008/probe"},
      {{"2008/probe", "2009/probe"}, L"200[0-9]", nullptr},
      {{"2008-01/probe"}, L"2008.01", "2008-01/probe"},
      {{"2008.01/probe", "2008-01/probe"}, L"2008.01", "2008.01/probe"},
      {{"Abc/probe"}, L"abc", nullptr},
      {{}, L"a(", nullptr},
  };
  for (const step_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "name " << c.name);
    temp_dir dir;
    make_entries(dir, c.entries);
    std::vector<std::wstring> expected;
    if (c.expected) expected.push_back(dir.wfile(c.expected));
    EXPECT_EQ(texts(fs::list_folder(dir.wpath() + L"/" + c.name + L"/probe")), expected);
  }
}

TEST(ListFolder, GivesAFileOrAFoldersEntriesForTheLastComponent) {
  temp_dir dir;
  make_entries(dir, {"a.txt", "2008/01/x.txt", "2008/01/y.txt"});
  const std::vector<std::wstring> file = {dir.wfile("a.txt")};
  EXPECT_EQ(texts(fs::list_folder(dir.wfile("a.txt"))), file);
  // "20.8" is no folder, so the listing resolves the path and meets "01" as an existing folder.
  EXPECT_EQ(texts(fs::list_folder(dir.wfile("20.8/01"))), host_order(dir.file("2008/01")));
}

TEST(ListFolder, GivesWhatEveryMatchingEntryDenotesInListingOrder) {
  temp_dir dir;
  make_entries(dir, {"a1.txt", "a2/inner.txt", "b.txt", "a3/"});
  std::vector<std::wstring> expected;
  // Walking the host's order puts the content of "a2" at the place of "a2" itself. "a3" matches as
  // well, since ".*" may be empty, but adds nothing because it has no entries.
  for (const std::wstring& entry : host_order(dir.path())) {
    const path p(entry);
    if (p.leaf() == path(L"a1.txt")) expected.push_back(entry);
    if (p.leaf() == path(L"a2")) expected.push_back(dir.wfile("a2/inner.txt"));
  }
  EXPECT_EQ(texts(fs::list_folder(dir.wfile("a[0-9].*"))), expected);
}

TEST(ListFolder, RaisesForAnInvalidPatternOnlyWhenAnEntryIsTested) {
  temp_dir dir;
  std::vector<path> out;
  // The folder is still empty, so the broken pattern is never tried; one file is enough to make
  // the same call throw below.
  EXPECT_NO_THROW(out = fs::list_folder(dir.wfile("a(")));
  EXPECT_TRUE(out.empty());
  make_entries(dir, {"x.txt"});
  EXPECT_THROW(fs::list_folder(dir.wfile("a(")), run_error);
}

// A name holding a backslash would be stored with "/" in its place and name another entry, one
// folder up for "..\x"; the listing raises instead, resolving a path through that folder raises
// too, and creating folders in it still goes on.
TEST(ListFolderEntries, EndsTheRunForANameHoldingABackslash) {
  // Where "/" alone separates names, a backslash is an ordinary character, so "x\y" is a single
  // file in the temporary folder. The plain "x" beside it is an entry that a converted name could
  // be mistaken for.
  for (const char* name : {"x\\y", "..\\x", "\\x", "x\\"}) {
    SCOPED_TRACE(::testing::Message() << "name " << name);
    temp_dir dir;
    make_entries(dir, {"a.txt", name, "x"});
    try {
      fs::list_folder_entries(dir.wpath());
      ADD_FAILURE() << "no error for " << name;
    } catch (const run_error& e) {
      // The message gives the name with its backslash, as it is on the disk, and not in the stored
      // form of a path.
      EXPECT_EQ(e.lines(), std::vector<std::wstring>{L"filesystem error: cannot list a name holding"
                                                     L" a backslash: Invalid argument [" +
                                                     from_file_name(dir.file(name)) + L"]"});
    }
    EXPECT_THROW(fs::list_folder(dir.wpath()), run_error);
    // Nothing is called "y", so resolving it means listing the folder to look for a match, and
    // that listing raises.
    EXPECT_THROW(fs::list_folder(dir.wfile("y")), run_error);
    EXPECT_THROW(fs::list_folder(dir.wfile("y/z")), run_error);
    file_access files;
    EXPECT_NO_THROW(fs::make_branch(files, L"y/z/x.html", dir.wpath()));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("y/z")));
  }
}

TEST(ListFolder, ResolvesEveryComponentButTheLastToOneEntry) {
  temp_dir dir;
  make_entries(dir, {"2008/01/a.txt", "2009/b.txt", "2009-x/c.txt", "notes.txt"});
  struct resolve_case {
    const wchar_t* pattern;
    std::vector<std::string> expected;
  };
  // "2009" is entered by its exact name in spite of "2009-x". "200.*" fits several folders, so
  // none is entered, even though "b.txt" exists in one of them.
  const resolve_case cases[] = {
      {L"notes.txt", {"notes.txt"}},
      {L"2008/01", {"2008/01/a.txt"}},
      {L"2008/0./a.txt", {"2008/01/a.txt"}},
      {L"20.8/01/a.txt", {"2008/01/a.txt"}},
      {L"2009/[a-z].txt", {"2009/b.txt"}},
      {L"200.*/b.txt", {}},  // two folders match
      {L"missing/a.txt", {}},
      {L"2008/missing", {}},
  };
  for (const resolve_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pattern " << c.pattern);
    std::vector<std::wstring> expected;
    for (const std::string& e : c.expected) expected.push_back(dir.wfile(e));
    EXPECT_EQ(texts(fs::list_folder(dir.wpath() + L"/" + c.pattern)), expected);
  }
  // A relative path resolves against the current folder the same way.
  const std::wstring relative =
      from_file_name(std::filesystem::path(dir.file("20.8/01/a.txt"))
                         .lexically_relative(std::filesystem::current_path())
                         .string());
  // lexically_relative works on text alone, so the component "20.8", which does not exist, is kept
  // in the relative path. The result is expected as a complete path.
  const std::vector<std::wstring> file = {dir.wfile("2008/01/a.txt")};
  EXPECT_EQ(texts(fs::list_folder(relative)), file);
}

TEST(ListFolder, RaisesTheErrorsOfAnUnresolvedComponent) {
  temp_dir dir;
  make_entries(dir, {"x/y.txt"});
  // "a(" is tested here as a folder component against "x", and in the next line as the last
  // component against "y.txt"; both throw. In the third path "missing" ends the resolution first,
  // so the broken pattern behind it is never tried.
  EXPECT_THROW(fs::list_folder(dir.wfile("a(/y.txt")), run_error);
  EXPECT_THROW(fs::list_folder(dir.wfile("x/a(")), run_error);
  EXPECT_TRUE(fs::list_folder(dir.wfile("x/missing/a(/y")).empty());
  // "y.txt" is entered as a file, whose listing then fails.
  EXPECT_THROW(fs::list_folder(dir.wfile("x/y.txt/z")), run_error);
}

TEST(ListFolder, ListsTheEntriesOfAFolderOnly) {
  temp_dir dir;
  make_entries(dir, {"a.txt", "2008/x.txt"});
  const std::vector<path> listed = fs::list_folder(dir.wpath());
  EXPECT_EQ(texts(listed), host_order(dir.path()));
  EXPECT_EQ(listed.size(), 2u);
  // No entry may carry a "." component, and the other spellings of the folder below have to give
  // the very same texts, because entries are named from the resolved folder.
  for (const path& p : listed) EXPECT_EQ(p.text().find(L"/./"), std::wstring::npos);
  EXPECT_EQ(texts(fs::list_folder(dir.wpath() + L"/")), texts(listed));
  EXPECT_EQ(texts(fs::list_folder(dir.wfile("2008/.."))), texts(listed));
}

TEST(ListFolder, GivesNothingForAnEmptyOrMissingFolder) {
  temp_dir dir;
  make_entries(dir, {"empty/", "x.txt"});
  EXPECT_TRUE(fs::list_folder(dir.wfile("empty")).empty());
  // Read as a pattern, "missing" is tested against "empty" and "x.txt" and matches neither.
  // list_folder answers with an empty listing where list_folder_entries would throw.
  EXPECT_TRUE(fs::list_folder(dir.wfile("missing")).empty());
  EXPECT_TRUE(fs::list_folder(dir.wfile("missing/deeper")).empty());
}

TEST(ListFolder, ReadsAMissingFolderNameAsAPattern) {
  temp_dir dir;
  make_entries(dir, {"2008-01/a.txt"});
  // The "." matches the "-" of "2008-01", and as the last component the matching folder stands for
  // its entries.
  const std::vector<std::wstring> expected = {dir.wfile("2008-01/a.txt")};
  EXPECT_EQ(texts(fs::list_folder(dir.wfile("2008.01"))), expected);
}

TEST(FindFolder, GivesTheOneFolderTheNamesLeadTo) {
  temp_dir dir;
  make_entries(dir, {"2008/01/a.txt", "2009/b.txt", "2009-x/", "notes.txt", "entries/"});
  struct find_case {
    const wchar_t* name;
    const char* found;  // nullptr: none
  };
  // "entrie" matches only a part of "entries" and so finds nothing. "notes.txt/x" and "a(" also
  // give nothing, although list_folder throws for paths of these kinds.
  const find_case cases[] = {
      {L"2008", "2008"},         {L"2008/01/", "2008/01"}, {L"2008/01/..", "2008"},
      {L"entri.s", "entries"},   {L"20.8/0.", "2008/01"},  {L"2009-.", "2009-x"},
      {L"200.*", nullptr},  // three folders match
      {L"entrie", nullptr},      {L"missing/01", nullptr}, {L"notes.txt", nullptr},
      {L"notes.txt/x", nullptr}, {L"a(", nullptr},
  };
  for (const find_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "name " << c.name);
    const std::optional<path> found = fs::find_folder(dir.wpath() + L"/" + c.name);
    // Ends the test on a mismatch; past it, a found path is known to have an expected name, so
    // c.found is not null below.
    ASSERT_EQ(found.has_value(), c.found != nullptr);
    if (found) {
      EXPECT_EQ(found->text(), dir.wfile(c.found));
    }
  }
}

TEST(MakeBranch, CreatesTheMissingFoldersOfAFilePath) {
  struct branch_case {
    std::vector<std::string> entries;
    const wchar_t* rel;
    std::vector<std::string> expected;  // every entry below the base afterwards, as all_below
  };
  // Existing folders are matched leniently: "20.8/0./x.html" leads into "2008/01" and creates
  // nothing. Folders are made while stepping, so "a/../b" leaves "a" behind as well. The file
  // "a.txt" cannot be entered or replaced, which ends the chain without an error.
  const branch_case cases[] = {
      {{}, L"2008/01/diary1.html", {"2008/", "2008/01/"}},
      {{"2008/"}, L"2008/01/diary1.html", {"2008/", "2008/01/"}},
      {{"2008/01/"}, L"2008/01/diary1.html", {"2008/", "2008/01/"}},
      {{}, L"diary1.html", {}},
      {{"2008-01/"}, L"2008.01/x.html", {"2008-01/"}},
      {{"2008/01/"}, L"20.8/0./x.html", {"2008/", "2008/01/"}},
      // Two entries match, so the name is created as it is.
      {{"2008/", "2009/"}, L"200./x.html", {"200./", "2008/", "2009/"}},
      {{"Abc/"}, L"abc/x.html", {"Abc/", "abc/"}},
      {{"a.txt"}, L"a.txt/b/x.html", {"a.txt"}},
      {{}, L"a/../b/x.html", {"a/", "b/"}},
      {{}, L"./a/x.html", {"a/"}},
      // An empty component names no folder and ends the chain.
      {{}, L"2008//01/x.html", {"2008/"}},
      {{}, L"/2008/x.html", {}},
  };
  for (const branch_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rel " << c.rel);
    // make_branch changes the tree, so each row starts from a new folder.
    temp_dir dir;
    make_entries(dir, c.entries);
    const path base(dir.wpath());
    file_access files;
    fs::make_branch(files, c.rel, base);
    EXPECT_EQ(base.text(), dir.wpath());
    EXPECT_EQ(all_below(dir), c.expected);
  }
}

TEST(MakeBranch, StepsToTheParentOfTheBase) {
  temp_dir dir;
  make_entries(dir, {"in/"});
  file_access files;
  // A ".." may leave the base: "out" is made beside "in", not below it.
  fs::make_branch(files, L"../out/x.html", dir.wfile("in"));
  const std::vector<std::string> expected = {"in/", "out/"};
  EXPECT_EQ(all_below(dir), expected);
}

TEST(MakeBranch, CreatesNothingBelowAMissingBase) {
  temp_dir dir;
  file_access files;
  // The base itself is not created, and its absence raises no error; the chain simply ends.
  fs::make_branch(files, L"2008/01/x.html", dir.wfile("missing"));
  EXPECT_TRUE(all_below(dir).empty());
}

TEST(MakeFolders, MakesTheFolderAndTheMissingOnesAboveItOutermostFirst) {
  struct folders_case {
    std::vector<std::string> entries;
    std::string folder;
    std::vector<std::string> made;      // in the order made
    std::vector<std::string> expected;  // every entry below the base afterwards, as all_below
  };
  // The callback hears only of folders that were really made: with "a/" present, "a/b" reports
  // "a/b" alone, and with both present nothing. Unlike make_branch, "2008.01" is created next to
  // "2008-01".
  const folders_case cases[] = {
      {{}, "a", {"a"}, {"a/"}},
      {{}, "a/b/c", {"a", "a/b", "a/b/c"}, {"a/", "a/b/", "a/b/c/"}},
      {{"a/"}, "a/b", {"a/b"}, {"a/", "a/b/"}},
      {{"a/b/"}, "a/b", {}, {"a/", "a/b/"}},
      // A name is never read as a pattern.
      {{"2008-01/"}, "2008.01", {"2008.01"}, {"2008-01/", "2008.01/"}},
  };
  for (const folders_case& c : cases) {
    SCOPED_TRACE(c.folder);
    temp_dir dir;
    make_entries(dir, c.entries);
    std::vector<std::string> made;
    fs::make_folders(path(dir.wpath()) / from_file_name(c.folder),
                     [&](const path& p) { made.push_back(to_file_name(p.text())); });
    std::vector<std::string> expected_made;
    for (const std::string& folder : c.made) expected_made.push_back(dir.file(folder));
    EXPECT_EQ(made, expected_made);
    EXPECT_EQ(all_below(dir), c.expected);
  }
}

TEST(MakeFolders, EndsTheRunForAFileInTheWay) {
  // The file stands once at the folder's own name and once above it; both have to fail.
  for (const char* folder : {"a.txt", "a.txt/b"}) {
    temp_dir dir;
    make_entries(dir, {"a.txt"});
    try {
      fs::make_folders(path(dir.wpath()) / from_file_name(folder), [](const path&) {});
      ADD_FAILURE() << folder;
    } catch (const run_error& error) {
      // Only the operation is checked, as the rest of the message depends on the system and the
      // temporary path.
      EXPECT_NE(error.message().find(L"cannot create directory"), std::wstring::npos);
    }
    EXPECT_EQ(all_below(dir), std::vector<std::string>{"a.txt"});
  }
}

}  // namespace
}  // namespace diarygen
