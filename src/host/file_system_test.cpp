/*
 * Runs the host's file operations on real entries in temporary folders and checks both the values
 * handed back and the reasons of failures. The fixture sets up a file, a folder and a link to
 * itself before each test, and its at() turns a relative name into a wide path. Errors are
 * compared as std::errc conditions, or through missing() where nothing is there. Tests that
 * compare a whole listing use a folder of their own, free of the fixture's entries.
 */
#include "host/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "temp_dir.h"
#include "text/file_name.h"

namespace diarygen {
namespace {

using testing::temp_dir;
using testing::write_bytes;

// What is at p, as kind_of returns it.
host::entry_kind kind_at(const std::wstring& p) {
  // Left unset because kind_of stores a kind before it can return. The check is an EXPECT since
  // gtest's ASSERT macros cannot stand in a function that returns a value.
  host::entry_kind kind;
  EXPECT_TRUE(host::kind_of(p, kind).ok());
  return kind;
}

class FileSystem : public ::testing::Test {
 protected:
  FileSystem() {
    write_bytes(dir_.file("a.txt"), "a");
    std::filesystem::create_directory(dir_.file("2008"));
    // The target is relative to the link's own folder, so "loop" leads to itself and following it
    // ends in ELOOP, not in a missing entry.
    std::filesystem::create_symlink("loop", dir_.file("loop"));
  }
  std::wstring at(const std::string& relative) const { return dir_.wfile(relative); }

  temp_dir dir_;
};

TEST_F(FileSystem, TestsExistenceAndFolders) {
  struct kind_case {
    const char* relative;
    host::entry_kind kind;
  };
  // A folder missing on the way gives ENOENT and a file on the way ENOTDIR; both have to come out
  // as missing.
  const kind_case cases[] = {
      {"a.txt", host::entry_kind::file},      {"2008", host::entry_kind::folder},
      {"missing", host::entry_kind::missing}, {"missing/x", host::entry_kind::missing},
      {"a.txt/x", host::entry_kind::missing},  // a file on the way
  };
  for (const kind_case& c : cases) {
    SCOPED_TRACE(c.relative);
    EXPECT_EQ(kind_at(at(c.relative)), c.kind);
  }
}

TEST_F(FileSystem, FailsForWhatIsNotAMissingEntry) {
  // One name of 300 bytes is over the 255 that common file systems allow, so looking it up fails
  // with ENAMETOOLONG.
  const std::string too_long = dir_.file(std::string(300, 'x'));
  struct failure_case {
    std::string file;
    std::errc error;
  };
  const failure_case cases[] = {
      {dir_.file("loop"), std::errc::too_many_symbolic_link_levels},
      {too_long, std::errc::filename_too_long},
  };
  for (const failure_case& c : cases) {
    host::entry_kind kind;
    EXPECT_EQ(host::kind_of(from_file_name(c.file), kind).code(), c.error) << c.file;
  }
}

TEST_F(FileSystem, GivesTheLastWriteTimeInSecondsSince1970) {
  // The first entry is the access time, the second the modification time. Its half second must be
  // dropped, so 1199145600.5 is read as 1199145600.
  const timespec times[2] = {{1199145600, 0}, {1199145600, 500000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir_.file("a.txt").c_str(), times, 0), 0);
  std::int64_t seconds = 0;
  EXPECT_TRUE(host::last_write_time(at("a.txt"), seconds).ok());
  EXPECT_EQ(seconds, 1199145600);
  EXPECT_TRUE(host::last_write_time(at("missing"), seconds).missing());
}

TEST_F(FileSystem, CreatesFolders) {
  bool made = false;
  EXPECT_TRUE(host::create_folder(at("new"), made).ok());
  EXPECT_TRUE(made);
  EXPECT_TRUE(std::filesystem::is_directory(dir_.file("new")));
  // The first was made just above, the second by the fixture. Since made is still true from the
  // call before, the loop also shows that it is reset.
  for (const char* there : {"new", "2008"}) {
    EXPECT_TRUE(host::create_folder(at(there), made).ok()) << there;
    EXPECT_FALSE(made) << there;
  }
  EXPECT_TRUE(host::create_folder(at("missing/x"), made).missing());
  EXPECT_EQ(host::create_folder(at("a.txt"), made).code(), std::errc::file_exists);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("missing")));
}

TEST_F(FileSystem, GivesTheCurrentFolder) {
  std::wstring folder;
  EXPECT_TRUE(host::current_folder(folder).ok());
  EXPECT_EQ(folder, from_file_name(std::filesystem::current_path().native()));
}

TEST_F(FileSystem, ListsNamesThatAreNotUtf8SoTheyCanBeOpenedAgain) {
  temp_dir empty;
  std::vector<host::listed_name> names;
  EXPECT_TRUE(host::folder_entries(empty.wpath(), names).ok());
  EXPECT_TRUE(names.empty());
  // The byte 0xff does not occur in UTF-8, so the file is found again only if from_file_name and
  // to_file_name together give back the same bytes.
  write_bytes(empty.file("\xff\x82\xa0.txt"), "raw");
  EXPECT_TRUE(host::folder_entries(empty.wpath(), names).ok());
  ASSERT_EQ(names.size(), 1u);
  const std::wstring listed = empty.wpath() + L"/" + names[0].name;
  EXPECT_EQ(kind_at(listed), host::entry_kind::file);
  std::ifstream in(to_file_name(listed), std::ios::binary);
  std::string content;
  EXPECT_TRUE(std::getline(in, content));
  EXPECT_EQ(content, "raw");
}

TEST_F(FileSystem, ListingAFolderThatCannotBeOpenedFails) {
  std::vector<host::listed_name> names;
  EXPECT_TRUE(host::folder_entries(at("missing"), names).missing());
  EXPECT_EQ(host::folder_entries(at("a.txt"), names).code(), std::errc::not_a_directory);
}

// The listing gives files, folders and other kinds; links, whatever they lead to, are looked up.
TEST_F(FileSystem, ListingTellsFilesAndFoldersButNotLinks) {
  temp_dir folder;
  write_bytes(folder.file("file"), "x");
  std::filesystem::create_directory(folder.file("folder"));
  std::filesystem::create_symlink(folder.file("file"), folder.file("link-to-file"));
  std::filesystem::create_symlink(folder.file("folder"), folder.file("link-to-folder"));
  std::filesystem::create_symlink(folder.file("gone"), folder.file("dangling"));
  ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);
  // A map, because the host lists entries in an order of its own and the comparison must not
  // depend on it.
  std::map<std::wstring, host::entry_kind> kinds;
  std::vector<host::listed_name> names;
  ASSERT_TRUE(host::folder_entries(folder.wpath(), names).ok());
  for (const host::listed_name& entry : names) {
    kinds[entry.name] = entry.kind;
  }
  const std::map<std::wstring, host::entry_kind> expected = {
      {L"file", host::entry_kind::file},
      {L"folder", host::entry_kind::folder},
      {L"link-to-file", host::entry_kind::unknown},
      {L"link-to-folder", host::entry_kind::unknown},
      {L"dangling", host::entry_kind::unknown},
      {L"fifo", host::entry_kind::other},
  };
  EXPECT_EQ(kinds, expected);
}

}  // namespace
}  // namespace diarygen
