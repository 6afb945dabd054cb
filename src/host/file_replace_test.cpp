#include "host/file_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "file_size_limit.h"
#include "temp_dir.h"

namespace diarygen {
namespace {

using testing::read_bytes;
using testing::temp_dir;
using testing::write_bytes;

std::wstring wide(const std::string& name) { return std::wstring(name.begin(), name.end()); }

unsigned mode_of(const std::string& file) {
  struct stat info;
  return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

size_t entries_in(const std::string& folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

mode_t current_mask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// A file that grew after its size was taken is still read to its end; one that shrank, only
// as far as it goes.
TEST(FileBytes, ReadsToTheEndWhateverSizeWasExpected) {
  temp_dir dir;
  std::string content;
  for (int i = 0; i < 100000; ++i) content += static_cast<char>('a' + i % 26);
  write_bytes(dir.file("f"), content);
  for (const size_t expected :
       {size_t{0}, size_t{10}, content.size() - 1, content.size(), content.size() + 5000}) {
    const int fd = ::open(dir.file("f").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    file_bytes bytes;
    EXPECT_TRUE(bytes.read_from(fd, expected));
    ::close(fd);
    EXPECT_EQ(bytes.view(), content) << expected;
  }
}

TEST(ReadFileBytes, ReadsWholeFilesAndTellsWhatItFound) {
  temp_dir dir;
  const std::string big(300000, 'x');
  write_bytes(dir.file("big"), big);
  ::chmod(dir.file("big").c_str(), 0640);
  file_facts facts;
  std::optional<std::int64_t> modified;
  EXPECT_EQ(read_file_bytes(wide(dir.file("big")), &modified, &facts), big);
  EXPECT_TRUE(facts.regular);
  EXPECT_FALSE(facts.missing);
  EXPECT_EQ(facts.mode, 0640u);
  struct stat info;
  ASSERT_EQ(::stat(dir.file("big").c_str(), &info), 0);
  EXPECT_EQ(modified, info.st_mtim.tv_sec);

  write_bytes(dir.file("empty"), "");
  EXPECT_EQ(read_file_bytes(wide(dir.file("empty")), nullptr, &facts), "");

  EXPECT_EQ(read_file_bytes(wide(dir.file("missing")), &modified, &facts), std::nullopt);
  EXPECT_TRUE(facts.missing);
  EXPECT_FALSE(facts.regular);

  modified.reset();
  EXPECT_EQ(read_file_bytes(wide(dir.path()), &modified, &facts), std::nullopt);
  EXPECT_FALSE(facts.missing);
  EXPECT_FALSE(facts.regular);
  EXPECT_TRUE(modified.has_value()) << "a folder can be opened, and has a time";
}

// Files are opened by way of their folder, which is looked up once for many files: a folder
// removed and made anew under its name is the new folder all the same, one moved elsewhere is
// still the one opened.
TEST(FileAccess, FindsTheFolderNowUnderTheName) {
  temp_dir dir;
  file_access files;
  const std::string folder = dir.file("pages");
  std::filesystem::create_directory(folder);
  ASSERT_EQ(files.replace(wide(folder + "/a.html"), "first", false), replace_result::written);
  EXPECT_EQ(files.read(wide(folder + "/a.html")), std::string_view("first"));

  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  EXPECT_FALSE(files.read(wide(folder + "/a.html")));
  ASSERT_EQ(files.replace(wide(folder + "/a.html"), "again", false), replace_result::written);
  EXPECT_EQ(read_bytes(folder + "/a.html"), "again");

  // A folder moved elsewhere is still the one opened, until another folder is opened.
  std::filesystem::rename(folder, dir.file("moved"));
  std::filesystem::create_directory(folder);
  EXPECT_EQ(files.read(wide(folder + "/a.html")), std::string_view("again"));
  EXPECT_FALSE(files.read(wide(dir.file("moved/b.html"))));
  EXPECT_FALSE(files.read(wide(folder + "/a.html")));
}

// In a folder just made, a file is known to be missing until it is made: whatever is made there
// through the same object, by any way, is found again.
TEST(FileAccess, FindsInAFolderJustMadeWhatWasMadeThere) {
  temp_dir dir;
  file_access files;
  std::error_code error;
  const std::string folder = dir.file("made");
  ASSERT_TRUE(files.make_folder(folder, error));
  file_facts facts;
  EXPECT_FALSE(files.read(wide(folder + "/a.html"), nullptr, &facts));
  EXPECT_TRUE(facts.missing);

  ASSERT_EQ(files.replace(wide(folder + "/a.html"), "new", false), replace_result::written);
  EXPECT_EQ(files.read(wide(folder + "/a.html")), std::string_view("new"));
  // Through a temporary file and a rename.
  ASSERT_EQ(files.replace(wide(folder + "/b.html"), "durable", true), replace_result::written);
  EXPECT_EQ(files.read(wide(folder + "/b.html")), std::string_view("durable"));
  // By another name of the same folder.
  ASSERT_EQ(files.replace(wide(dir.file("made/../made/c.html")), "c", false),
            replace_result::written);
  EXPECT_EQ(files.read(wide(folder + "/c.html")), std::string_view("c"));

  // A folder made inside it is something made there.
  const std::string inner = folder + "/d.html";
  ASSERT_TRUE(files.make_folder(inner, error));
  EXPECT_FALSE(files.read(wide(folder + "/d.html"), nullptr, &facts));
  EXPECT_FALSE(facts.missing) << "a folder is there";
  EXPECT_EQ(files.read(wide(folder + "/a.html")), std::string_view("new"));

  // A file in another folder is looked for as ever.
  write_bytes(dir.file("other.html"), "other");
  EXPECT_EQ(files.read(wide(dir.file("other.html"))), std::string_view("other"));

  // What another object made is not known to this one, nor the other way round.
  file_access others;
  ASSERT_TRUE(others.make_folder(dir.file("theirs"), error));
  ASSERT_EQ(others.replace(wide(dir.file("theirs/e.html")), "e", false), replace_result::written);
  EXPECT_EQ(files.read(wide(dir.file("theirs/e.html"))), std::string_view("e"));
  EXPECT_EQ(others.read(wide(folder + "/a.html")), std::string_view("new"));
}

TEST(FileAccess, MakesFoldersAsTheSystemDoes) {
  temp_dir dir;
  file_access files;
  std::error_code error;
  EXPECT_TRUE(files.make_folder(dir.file("new"), error));
  EXPECT_FALSE(error);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("new")));
  EXPECT_FALSE(files.make_folder(dir.file("new"), error));
  EXPECT_FALSE(error) << "a folder already there is no failure";
  write_bytes(dir.file("a.txt"), "a");
  EXPECT_FALSE(files.make_folder(dir.file("a.txt"), error));
  EXPECT_EQ(error, std::errc::file_exists);
  EXPECT_FALSE(files.make_folder(dir.file("missing/x"), error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

// The plain functions and a file_access, given the same steps in two equal trees, give the same
// result at every step and leave the same files: what the object keeps and knows only saves
// asking the system. A step names its files below the tree; a folder removed outside is removed
// by another process, say, which the object is not told of. (A folder moved elsewhere is the one
// difference: the kept descriptor still opens it, FindsTheFolderNowUnderTheName.)
TEST(FileAccess, GivesWhatThePlainFunctionsGive) {
  enum class act { make, read, write, write_durably, remove_outside };
  struct step {
    act what;
    const char* name;
    const char* bytes = "";  // to write
  };
  const step steps[] = {
      {act::make, "out"},
      {act::read, "out/a.html"},
      {act::write, "out/a.html", "a"},
      {act::read, "out/a.html"},
      {act::make, "out/2008"},
      {act::read, "out/a.html"},
      {act::read, "out/2008/x.html"},
      {act::write_durably, "out/2008/x.html", "x"},
      {act::read, "out/2008/x.html"},
      {act::write, "out/2008/../2008/y.html", "y"},
      {act::read, "out/2008/y.html"},
      {act::read, "out/a.html"},
      {act::write, "out/2008/z.html", "z"},
      {act::read, "out/2008/z.html"},
      {act::read, "out/2008/w.html"},
      {act::make, "out/2008"},
      {act::make, "out/missing/2008"},
      {act::write, "out/missing/2008/x.html", "lost"},
      {act::remove_outside, "out/2008"},
      {act::make, "out/2008"},
      {act::read, "out/2008/x.html"},
      {act::write, "out/2008/x.html", "again"},
      {act::make, "out/2009"},
      {act::read, "out/2008/x.html"},
      {act::write, "out/2009/x.html", "nine"},
      {act::read, "out/2009/x.html"},
      {act::read, "out/2008/y.html"},
      {act::write, "out/2008/x.html", "new"},
      {act::read, "out/2008/x.html"},
      {act::read, "out"},
      {act::write, "out/2008", "a folder"},
      {act::make, "out/2008/x.html"},
      {act::read, "out/2008/x.html/y.html"},
      {act::write, "out/2008/x.html/y.html", "y"},
  };
  const auto run = [&steps](file_access* files, const temp_dir& dir) {
    std::vector<std::string> results;
    for (const step& s : steps) {
      const std::string name = dir.file(s.name);
      std::string result;
      switch (s.what) {
        case act::make: {
          std::error_code error;
          const bool made = files != nullptr ? files->make_folder(name, error)
                                             : std::filesystem::create_directory(name, error);
          result = (made ? "made" : "not made") + (error ? " " + error.message() : "");
          break;
        }
        case act::read: {
          std::optional<std::int64_t> modified;
          file_facts facts;
          const std::optional<file_bytes> bytes =
              files != nullptr ? files->read(wide(name), &modified, &facts)
                               : read_file_bytes(wide(name), &modified, &facts);
          result = bytes ? "read " + std::string(bytes->view()) : "not read";
          result += facts.missing ? ", missing" : "";
          result += facts.regular ? ", mode " + std::to_string(facts.mode) : "";
          result += modified ? ", time" : "";
          break;
        }
        case act::write:
        case act::write_durably: {
          const bool durable = s.what == act::write_durably;
          file_facts facts;
          if (files != nullptr) {
            files->read(wide(name), nullptr, &facts);
          } else {
            read_file_bytes(wide(name), nullptr, &facts);
          }
          const replace_result written = files != nullptr
                                             ? files->replace(wide(name), s.bytes, durable, &facts)
                                             : replace_file(wide(name), s.bytes, durable, &facts);
          result = "written " + std::to_string(static_cast<int>(written));
          break;
        }
        case act::remove_outside:
          std::filesystem::remove_all(name);
          break;
      }
      results.push_back(std::string(s.name) + ": " + result);
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      const std::string below = entry.path().string().substr(dir.path().size());
      results.push_back(below + (entry.is_regular_file() ? " " + read_bytes(entry.path()) : ""));
    }
    std::sort(results.end() - (results.size() - std::size(steps)), results.end());
    return results;
  };
  const temp_dir plain_tree;
  const temp_dir through_tree;
  file_access files;
  const std::vector<std::string> plain = run(nullptr, plain_tree);
  const std::vector<std::string> through = run(&files, through_tree);
  EXPECT_EQ(through, plain);
  EXPECT_NE(std::find(plain.begin(), plain.end(),
                      "out/2008/x.html: read new, mode " + std::to_string(0666 & ~current_mask()) +
                          ", time"),
            plain.end());
}

TEST(ReplaceFile, WritesNewAndExistingFilesWithTheirModes) {
  temp_dir dir;
  const unsigned new_mode = 0666 & ~current_mask();
  // A new file, with and without what a read found out before.
  for (const bool with_facts : {false, true}) {
    const std::string file = dir.file(with_facts ? "new-with-facts" : "new");
    file_facts facts;
    read_file_bytes(wide(file), nullptr, &facts);
    EXPECT_EQ(replace_file(wide(file), "new\r\n", false, with_facts ? &facts : nullptr),
              replace_result::written);
    EXPECT_EQ(read_bytes(file), "new\r\n");
    EXPECT_EQ(mode_of(file), new_mode);
  }
  // Existing files keep their modes, also modes the creation mask would not give.
  for (const unsigned mode : {0600u, 0644u, 0666u, 0777u}) {
    const std::string file = dir.file("existing");
    write_bytes(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    file_facts facts;
    read_file_bytes(wide(file), nullptr, &facts);
    EXPECT_EQ(replace_file(wide(file), "replaced", false, &facts), replace_result::written);
    EXPECT_EQ(read_bytes(file), "replaced");
    EXPECT_EQ(mode_of(file), mode);
  }
  // A link whose target is gone is replaced by the file.
  const std::string link = dir.file("link");
  ASSERT_EQ(::symlink(dir.file("gone").c_str(), link.c_str()), 0);
  file_facts facts;
  read_file_bytes(wide(link), nullptr, &facts);
  EXPECT_EQ(replace_file(wide(link), "linked", false, &facts), replace_result::written);
  EXPECT_EQ(read_bytes(link), "linked");
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  // The durable way gives the same file.
  EXPECT_EQ(replace_file(wide(dir.file("durable")), "kept", true), replace_result::written);
  EXPECT_EQ(read_bytes(dir.file("durable")), "kept");
  EXPECT_EQ(mode_of(dir.file("durable")), new_mode);
  EXPECT_EQ(entries_in(dir.path()), 5u) << "no temporary file left behind";
}

TEST(ReplaceFile, RefusesFoldersAndFilesThatMayNotBeWritten) {
  temp_dir dir;
  EXPECT_EQ(replace_file(wide(dir.path()), "new", false), replace_result::open_failed);
  EXPECT_EQ(replace_file(wide(dir.file("no/such/folder")), "new", false),
            replace_result::open_failed);
  const std::string file = dir.file("read-only");
  write_bytes(file, "old");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  if (::geteuid() == 0) return;  // root may write any file
  file_facts facts;
  read_file_bytes(wide(file), nullptr, &facts);
  EXPECT_EQ(replace_file(wide(file), "new", false, &facts), replace_result::open_failed);
  EXPECT_EQ(read_bytes(file), "old");
}

// A new file cut short by the file-size limit is removed again: a failed write leaves nothing.
TEST(ReplaceFile, NewFileCutShortIsRemoved) {
  temp_dir dir;
  const std::string file = dir.file("page.html");
  const testing::limited_run run = testing::run_with_file_size_limit(4, [&] {
    file_facts facts;
    read_file_bytes(wide(file), nullptr, &facts);
    return replace_file(wide(file), std::string(1000, 'x'), false, &facts) ==
                   replace_result::write_failed
               ? 3
               : 0;
  });
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_EQ(entries_in(dir.path()), 0u);
}

struct overwrite_case {
  const char* name;
  size_t old_size;
  size_t new_size;
};

const overwrite_case kOverwrites[] = {
    {"grows", 100, 1000},
    {"shrinks", 1000, 800},
    {"grows from past the limit", 1000, 2000},
};

unsigned long inode_of(const std::string& file) {
  struct stat info;
  return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A file just read is written over in place, the same file afterwards.
TEST(ReplaceFile, WritesOverAFileJustRead) {
  for (const overwrite_case& c : kOverwrites) {
    temp_dir dir;
    const std::string file = dir.file("page.html");
    write_bytes(file, std::string(c.old_size, 'o'));
    const unsigned long inode = inode_of(file);
    file_facts facts;
    read_file_bytes(wide(file), nullptr, &facts);
    EXPECT_EQ(replace_file(wide(file), std::string(c.new_size, 'n'), false, &facts),
              replace_result::written)
        << c.name;
    EXPECT_EQ(read_bytes(file), std::string(c.new_size, 'n')) << c.name;
    EXPECT_EQ(inode_of(file), inode) << c.name;
    EXPECT_EQ(entries_in(dir.path()), 1u) << c.name;
  }
}

// A write over a file cut short half-way by the file-size limit puts the old bytes back.
TEST(ReplaceFile, FileWrittenOverAndCutShortGetsItsOldBytesBack) {
  for (const overwrite_case& c : kOverwrites) {
    temp_dir dir;
    const std::string file = dir.file("page.html");
    std::string old_bytes;
    for (size_t i = 0; i < c.old_size; ++i) old_bytes += static_cast<char>('a' + i % 26);
    write_bytes(file, old_bytes);
    const testing::limited_run run = testing::run_with_file_size_limit(500, [&] {
      file_facts facts;
      read_file_bytes(wide(file), nullptr, &facts);
      return replace_file(wide(file), std::string(c.new_size, 'n'), false, &facts) ==
                     replace_result::write_failed
                 ? 3
                 : 0;
    });
    EXPECT_EQ(run.exit_status, 3) << c.name;
    EXPECT_EQ(read_bytes(file), old_bytes) << c.name;
    EXPECT_EQ(entries_in(dir.path()), 1u) << c.name;
  }
}

}  // namespace
}  // namespace diarygen
