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

// Runs action, which must raise a filesystem_error naming operation, the system's reason for
// error and the path.
template <class Action>
void expect_failure(Action action, const std::string& operation, std::errc error,
                    const std::string& file) {
  try {
    action();
    ADD_FAILURE() << "no error raised for " << file;
  } catch (const std::filesystem::filesystem_error& e) {
    EXPECT_EQ(e.code(), error) << e.what();
    const std::string what = e.what();
    EXPECT_NE(what.find(operation), std::string::npos) << what;
    EXPECT_NE(what.find(std::make_error_code(error).message()), std::string::npos) << what;
    EXPECT_NE(what.find(file), std::string::npos) << what;
  }
}

class FileSystem : public ::testing::Test {
 protected:
  FileSystem() {
    write_bytes(dir_.file("a.txt"), "a");
    std::filesystem::create_directory(dir_.file("2008"));
    std::filesystem::create_symlink("loop", dir_.file("loop"));
  }
  std::wstring at(const std::string& relative) const { return dir_.wfile(relative); }

  temp_dir dir_;
};

TEST_F(FileSystem, TestsExistenceAndFolders) {
  struct status_case {
    const char* relative;
    bool exists;
    bool is_folder;
  };
  const status_case cases[] = {
      {"a.txt", true, false},      {"2008", true, true},      {"missing", false, false},
      {"missing/x", false, false}, {"a.txt/x", false, false},  // a file on the way
  };
  for (const status_case& c : cases) {
    SCOPED_TRACE(c.relative);
    EXPECT_EQ(host::exists(at(c.relative)), c.exists);
    EXPECT_EQ(host::is_folder(at(c.relative)), c.is_folder);
  }
}

TEST_F(FileSystem, RaisesForFailuresOtherThanAMissingEntry) {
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
    const std::wstring p = from_file_name(c.file);
    expect_failure([&] { host::exists(p); }, "cannot test whether the entry exists", c.error,
                   c.file);
    expect_failure([&] { host::is_folder(p); }, "cannot test whether the entry is a folder",
                   c.error, c.file);
  }
}

TEST_F(FileSystem, GivesTheLastWriteTimeInSecondsSince1970) {
  const timespec times[2] = {{1199145600, 0}, {1199145600, 500000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir_.file("a.txt").c_str(), times, 0), 0);
  EXPECT_EQ(host::last_write_time(at("a.txt")), 1199145600);
  expect_failure([&] { host::last_write_time(at("missing")); }, "cannot get the last write time",
                 std::errc::no_such_file_or_directory, dir_.file("missing"));
}

TEST_F(FileSystem, CreatesFolders) {
  file_access files;
  EXPECT_TRUE(host::create_folder(files, at("new")));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.file("new")));
  EXPECT_FALSE(host::create_folder(files, at("new")));
  EXPECT_FALSE(host::create_folder(files, at("2008")));
  expect_failure([&] { host::create_folder(files, at("missing/x")); }, "cannot create the folder",
                 std::errc::no_such_file_or_directory, dir_.file("missing/x"));
  expect_failure([&] { host::create_folder(files, at("a.txt")); }, "cannot create the folder",
                 std::errc::file_exists, dir_.file("a.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir_.file("missing")));
}

TEST_F(FileSystem, GivesTheCurrentFolder) {
  EXPECT_EQ(host::current_folder(), from_file_name(std::filesystem::current_path().native()));
}

TEST_F(FileSystem, ListsNamesThatAreNotUtf8SoTheyCanBeOpenedAgain) {
  temp_dir empty;
  EXPECT_TRUE(host::folder_entries(empty.wpath()).empty());
  write_bytes(empty.file("\xff\x82\xa0.txt"), "raw");
  const std::vector<host::listed_name> names = host::folder_entries(empty.wpath());
  ASSERT_EQ(names.size(), 1u);
  const std::wstring listed = empty.wpath() + L"/" + names[0].name;
  EXPECT_TRUE(host::exists(listed));
  EXPECT_FALSE(host::is_folder(listed));
  std::ifstream in(to_file_name(listed), std::ios::binary);
  std::string content;
  EXPECT_TRUE(std::getline(in, content));
  EXPECT_EQ(content, "raw");
}

TEST_F(FileSystem, ListingAFolderThatCannotBeOpenedRaises) {
  EXPECT_THROW(host::folder_entries(at("missing")), std::filesystem::filesystem_error);
  EXPECT_THROW(host::folder_entries(at("a.txt")), std::filesystem::filesystem_error);
}

// Only files and folders are told by the listing; links, whatever they lead to, are looked up.
TEST_F(FileSystem, ListingTellsFilesAndFoldersButNotLinks) {
  temp_dir folder;
  write_bytes(folder.file("file"), "x");
  std::filesystem::create_directory(folder.file("folder"));
  std::filesystem::create_symlink(folder.file("file"), folder.file("link-to-file"));
  std::filesystem::create_symlink(folder.file("folder"), folder.file("link-to-folder"));
  std::filesystem::create_symlink(folder.file("gone"), folder.file("dangling"));
  ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);
  std::map<std::wstring, host::listed_kind> kinds;
  for (const host::listed_name& entry : host::folder_entries(folder.wpath())) {
    kinds[entry.name] = entry.kind;
  }
  const std::map<std::wstring, host::listed_kind> expected = {
      {L"file", host::listed_kind::file},
      {L"folder", host::listed_kind::folder},
      {L"link-to-file", host::listed_kind::unknown},
      {L"link-to-folder", host::listed_kind::unknown},
      {L"dangling", host::listed_kind::unknown},
      {L"fifo", host::listed_kind::unknown},
  };
  EXPECT_EQ(kinds, expected);
}

}  // namespace
}  // namespace diarygen
