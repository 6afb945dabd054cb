#include "entries/entry_collection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "capture.h"
#include "entries/entry_parser.h"
#include "fs/folders.h"
#include "host/console.h"
#include "host/reporter.h"
#include "temp_dir.h"
#include "text/run_error.h"
#include "text/utf8.h"
#include "time_zone.h"

namespace diarygen {
namespace {

using testing::temp_dir;
using testing::write_bytes;

class CollectEntries : public ::testing::Test {
 protected:
  // An entry file below the input folder whose time is the given day of January 2008.
  void add(const std::string& relative, int day) {
    write_bytes(dir.file(relative), "%entry_time\r\n2008.01." + std::string(day < 10 ? "0" : "") +
                                        std::to_string(day) + ".12.00.00\r\n");
  }

  path item(const std::string& relative) const { return dir.wfile(relative); }

  std::vector<std::wstring> collected(const std::vector<path>& items) {
    entry_list entries;
    job_threads one_thread(1);
    collect_entries(report, site_settings(), dir.wpath(), items, entries, one_thread);
    std::vector<std::wstring> pages;
    for (const entry& e : entries) pages.push_back(e.entry_path);
    return pages;
  }

  std::vector<std::wstring> collected_folder() { return collected(fs::list_folder(dir.wpath())); }

  testing::scoped_time_zone zone{"Asia/Tokyo"};
  temp_dir dir;
  console terminal;
  reporter report{terminal};
};

TEST_F(CollectEntries, EmptyFolderAndEmptySubfoldersGiveNoEntries) {
  EXPECT_TRUE(collected_folder().empty());
  std::filesystem::create_directories(dir.file("2008/01"));
  EXPECT_TRUE(collected_folder().empty());
}

TEST_F(CollectEntries, OrdersNewestFirstAcrossFolderDepths) {
  add("a.txt", 3);
  add("2008/b.txt", 9);
  add("2008/01/c.txt", 1);
  add("2008/01/d.txt", 5);
  add("z.txt", 7);
  EXPECT_EQ(collected_folder(),
            (std::vector<std::wstring>{L"2008/b.html", L"z.html", L"2008/01/d.html", L"a.html",
                                       L"2008/01/c.html"}));
}

TEST_F(CollectEntries, EqualTimesKeepCollectionOrder) {
  add("a.txt", 5);
  add("b.txt", 5);
  add("2008/x.txt", 5);
  add("z.txt", 5);
  EXPECT_EQ(collected({item("b.txt"), item("a.txt")}),
            (std::vector<std::wstring>{L"b.html", L"a.html"}));
  EXPECT_EQ(collected({item("a.txt"), item("b.txt")}),
            (std::vector<std::wstring>{L"a.html", L"b.html"}));
  // A subfolder's files come at the folder's place in the listing.
  EXPECT_EQ(collected({item("2008"), item("z.txt")}),
            (std::vector<std::wstring>{L"2008/x.html", L"z.html"}));
  EXPECT_EQ(collected({item("z.txt"), item("2008")}),
            (std::vector<std::wstring>{L"z.html", L"2008/x.html"}));
}

TEST_F(CollectEntries, StrayFileStopsWithTheSyntaxError) {
  add("a.txt", 5);
  write_bytes(dir.file("2008/a.txt.bak"), "%title\r\nold\r\n\r\nold text\r\n");
  try {
    collected_folder();
    FAIL() << "no error";
  } catch (const run_error& error) {
    EXPECT_EQ(error.message(), L"bad syntax, what=, file=" + dir.wfile("2008/a.txt.bak"));
  }
}

// Hidden names, editors' backups and autosaves are no entries, whatever they hold; a hidden
// folder is not entered. A folder named like a backup is walked.
TEST_F(CollectEntries, PassesOverHiddenNamesAndEditorsLeftovers) {
  add("a.txt", 5);
  write_bytes(dir.file(".a.txt.swp"), std::string("b0VIM 9.0\0\0\xff", 13));
  std::filesystem::create_symlink("me@host.1234:1700000000", dir.file(".#a.txt"));
  write_bytes(dir.file(".git/HEAD"), "ref: refs/heads/main\n");
  add(".hidden/b.txt", 6);
  write_bytes(dir.file("a.txt~"), "stray\n");
  write_bytes(dir.file("#a.txt#"), "stray\n");
  std::filesystem::create_directory(dir.file("2008"));
  std::filesystem::create_symlink("missing", dir.file("2008/b.txt~"));
  add("2008~/c.txt", 7);
  EXPECT_EQ(collected_folder(), (std::vector<std::wstring>{L"2008~/c.html", L"a.html"}));
}

// A name of "~" or "#" alone is no backup's or autosave's, nor is "#" at one end only.
TEST_F(CollectEntries, NamesOnlyLikeLeftoversAreEntries) {
  for (const char* name : {"~x.txt", "#", "#a.txt", "a.txt#", "a~.txt", "x.#y#.txt"}) {
    add(name, 5);
  }
  EXPECT_EQ(collected_folder().size(), 6u);
}

TEST_F(CollectEntries, LinksBackUpThePathAreNotFollowed) {
  add("2008/a.txt", 1);
  add("2009/b.txt", 2);
  std::filesystem::create_directory_symlink("..", dir.file("2008/up"));
  std::filesystem::create_directory_symlink(".", dir.file("2009/self"));
  std::filesystem::create_directory_symlink(dir.path(), dir.file("root"));
  const std::vector<std::wstring> pages = collected_folder();
  EXPECT_EQ(pages, (std::vector<std::wstring>{L"2009/b.html", L"2008/a.html"}));
}

// Each path gives the folder's entries other names; only a folder on the path is cut.
TEST_F(CollectEntries, FolderReachedByTwoPathsIsWalkedByEach) {
  add("2008/a.txt", 1);
  add("2009/b.txt", 2);
  std::filesystem::create_directory_symlink("../2009", dir.file("2008/to2009"));
  std::filesystem::create_directory_symlink("../2008", dir.file("2009/to2008"));
  std::vector<std::wstring> pages = collected_folder();
  std::sort(pages.begin(), pages.end());
  EXPECT_EQ(pages, (std::vector<std::wstring>{L"2008/a.html", L"2008/to2009/b.html", L"2009/b.html",
                                              L"2009/to2008/a.html"}));
}

// The folders above hold the input folder itself, and files that are no entries.
TEST_F(CollectEntries, LinksToFoldersAboveTheInputFolderAreNotFollowed) {
  add("2008/a.txt", 1);
  std::filesystem::create_directory_symlink("../..", dir.file("2008/parent"));
  std::filesystem::create_directory_symlink("/", dir.file("2008/root"));
  EXPECT_EQ(collected_folder(), (std::vector<std::wstring>{L"2008/a.html"}));
}

TEST_F(CollectEntries, DanglingLinkStopsWithTheErrorNamingIt) {
  add("a.txt", 5);
  std::filesystem::create_directory(dir.file("2008"));
  std::filesystem::create_symlink(dir.file("missing"), dir.file("2008/gone.txt"));
  try {
    collected_folder();
    FAIL() << "no error";
  } catch (const run_error& error) {
    EXPECT_NE(error.message().find(L"[" + dir.wfile("2008/gone.txt") + L"]"), std::wstring::npos);
  }
}

// Two links in each folder of a chain to the next make 2^24 paths to its end, each walked in
// full; the walk ends instead, naming the path that reached one folder once too often.
TEST_F(CollectEntries, LinksThatMultiplyTheWalkEndIt) {
  add("l24/a.txt", 5);
  for (int level = 0; level < 24; ++level) {
    const std::string next = "../l" + std::to_string(level + 1);
    std::filesystem::create_directories(dir.file("l" + std::to_string(level)));
    std::filesystem::create_directory_symlink(next, dir.file("l" + std::to_string(level) + "/x"));
    std::filesystem::create_directory_symlink(next, dir.file("l" + std::to_string(level) + "/y"));
  }
  try {
    collected({item("l0")});
    FAIL() << "no error";
  } catch (const run_error& thrown) {
    const std::wstring& error = thrown.message();
    // The end of the chain is the first folder reached a 101st time; which of its paths that
    // is depends on the order of the listings.
    const std::wstring prefix =
        L"too many paths to one folder, more than 100 through links, folder=";
    ASSERT_EQ(error.substr(0, prefix.size()), prefix) << to_utf8(error);
    const path named = error.substr(prefix.size());
    EXPECT_TRUE(std::filesystem::equivalent(to_utf8(named.text()), dir.file("l24")));
    EXPECT_EQ(named.text().size(), dir.wfile("l0").size() + 24 * 2);
  }
}

}  // namespace
}  // namespace diarygen
