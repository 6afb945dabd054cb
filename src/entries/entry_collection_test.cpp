#include "entries/entry_collection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture.h"
#include "entries/entry_parser.h"
#include "fs/basic_filesystem.h"
#include "host/console.h"
#include "host/reporter.h"
#include "temp_dir.h"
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
    collect_entries(report, dir.wpath(), items, entries);
    std::vector<std::wstring> pages;
    for (const entry& e : entries) pages.push_back(e.entry_path);
    return pages;
  }

  std::vector<std::wstring> collected_folder() {
    return collected(filesystem::list_folder(dir.wpath()));
  }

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
  write_bytes(dir.file("2008/a.txt~"), "%title\r\nold\r\n\r\n");
  try {
    collected_folder();
    FAIL() << "no error";
  } catch (const entry_syntax_error& error) {
    EXPECT_EQ(error.text(), L"bad syntax, what=, file=" + dir.wfile("2008/a.txt~"));
  }
}

TEST_F(CollectEntries, WalksEveryRealFolderOnce) {
  add("2008/a.txt", 1);
  add("2009/b.txt", 2);
  std::filesystem::create_directory_symlink("..", dir.file("2008/up"));
  std::filesystem::create_directory_symlink(".", dir.file("2009/self"));
  std::filesystem::create_directory_symlink(dir.path(), dir.file("root"));
  const std::vector<std::wstring> pages = collected_folder();
  EXPECT_EQ(pages, (std::vector<std::wstring>{L"2009/b.html", L"2008/a.html"}));
}

// The folders above hold the input folder itself, and files that are no entries.
TEST_F(CollectEntries, LinksToFoldersAboveTheInputFolderAreNotFollowed) {
  add("2008/a.txt", 1);
  std::filesystem::create_directory_symlink("../..", dir.file("2008/parent"));
  std::filesystem::create_directory_symlink("/", dir.file("2008/root"));
  EXPECT_EQ(collected_folder(), (std::vector<std::wstring>{L"2008/a.html"}));
}

TEST_F(CollectEntries, DanglingLinkIsAnEmptyEntry) {
  add("a.txt", 5);
  std::filesystem::create_symlink(dir.file("missing"), dir.file("gone.txt"));
  entry_list entries;
  collect_entries(report, dir.wpath(), filesystem::list_folder(dir.wpath()), entries);
  ASSERT_EQ(entries.size(), 2u);
  const entry& dangling = entries[0].entry_path == L"gone.html" ? entries[0] : entries[1];
  EXPECT_EQ(dangling.entry_path, L"gone.html");
  EXPECT_EQ(dangling.entry_body, L"");
}

}  // namespace
}  // namespace diarygen
