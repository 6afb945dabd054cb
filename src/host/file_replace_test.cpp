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

// What a replace did, in words: "written", "open failed" or "write failed".
std::string outcome(const status& done) {
  return done.ok() ? "written" : done.write_failed() ? "write failed" : "open failed";
}

// The bytes read, or nothing when the read fails.
std::optional<std::string> read_back(const std::string& name, file_facts* facts = nullptr) {
  file_bytes bytes;
  if (!read_file_bytes(wide(name), bytes, facts).ok()) return std::nullopt;
  return std::string(bytes.view());
}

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
    EXPECT_TRUE(bytes.read_from(fd, expected).ok());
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
  EXPECT_EQ(read_back(dir.file("big"), &facts), big);
  EXPECT_TRUE(facts.regular);
  EXPECT_FALSE(facts.missing);
  EXPECT_EQ(facts.mode, 0640u);
  struct stat info;
  ASSERT_EQ(::stat(dir.file("big").c_str(), &info), 0);
  EXPECT_EQ(facts.modified, info.st_mtim.tv_sec);

  write_bytes(dir.file("empty"), "");
  EXPECT_EQ(read_back(dir.file("empty"), &facts), "");

  file_bytes bytes;
  const status missing = read_file_bytes(wide(dir.file("missing")), bytes, &facts);
  EXPECT_TRUE(missing.missing());
  EXPECT_EQ(missing.reason(), "No such file or directory");
  EXPECT_TRUE(facts.missing);
  EXPECT_FALSE(facts.regular);

  const status folder = read_file_bytes(wide(dir.path()), bytes, &facts);
  EXPECT_EQ(folder.reason(), "Is a directory");
  EXPECT_FALSE(facts.missing);
  EXPECT_FALSE(facts.regular);
  EXPECT_TRUE(facts.modified.has_value()) << "a folder can be opened, and has a time";

  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  EXPECT_EQ(read_file_bytes(wide(dir.file("fifo")), bytes, &facts).reason(), "Not a regular file");
}

TEST(ReplaceFile, WritesNewAndExistingFilesWithTheirModes) {
  temp_dir dir;
  const unsigned new_mode = 0666 & ~current_mask();
  // A new file, with and without what a read found out before.
  for (const bool with_facts : {false, true}) {
    const std::string file = dir.file(with_facts ? "new-with-facts" : "new");
    file_facts facts;
    read_back(file, &facts);
    EXPECT_TRUE(replace_file(wide(file), "new\r\n", false, with_facts ? &facts : nullptr).ok());
    EXPECT_EQ(read_bytes(file), "new\r\n");
    EXPECT_EQ(mode_of(file), new_mode);
  }
  // Existing files keep their modes, also modes the creation mask would not give.
  for (const unsigned mode : {0600u, 0644u, 0666u, 0777u}) {
    const std::string file = dir.file("existing");
    write_bytes(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    file_facts facts;
    read_back(file, &facts);
    EXPECT_TRUE(replace_file(wide(file), "replaced", false, &facts).ok());
    EXPECT_EQ(read_bytes(file), "replaced");
    EXPECT_EQ(mode_of(file), mode);
  }
  // A link whose target is gone makes the target.
  const std::string link = dir.file("link");
  ASSERT_EQ(::symlink(dir.file("gone").c_str(), link.c_str()), 0);
  file_facts facts;
  read_back(link, &facts);
  EXPECT_TRUE(replace_file(wide(link), "linked", false, &facts).ok());
  EXPECT_EQ(read_bytes(dir.file("gone")), "linked");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  // The durable way gives the same file.
  EXPECT_TRUE(replace_file(wide(dir.file("durable")), "kept", true).ok());
  EXPECT_EQ(read_bytes(dir.file("durable")), "kept");
  EXPECT_EQ(mode_of(dir.file("durable")), new_mode);
  EXPECT_EQ(entries_in(dir.path()), 6u) << "no temporary file left behind";
}

// A link stays a link: the file it leads to is replaced where it is, with its mode, and nothing
// is left beside either.
TEST(ReplaceFile, WritesThroughLinksToTheirTargets) {
  struct link_case {
    const char* what;
    const char* target;     // below the folder
    const char* link_text;  // relative to the link's folder, site/; nullptr: complete
    bool durable;
    bool with_facts;
  };
  const link_case cases[] = {
      {"a complete link", "real/page.html", nullptr, false, true},
      {"a relative link", "real/page.html", "../real/page.html", false, true},
      {"a relative link up and down", "real/page.html", "../site/../real/page.html", false, true},
      {"without facts", "real/page.html", "../real/page.html", false, false},
      {"the durable way", "real/config.txt", "../real/config.txt", true, false},
      {"a link to a link", "real/page.html", "hop", false, true},
  };
  for (const link_case& c : cases) {
    SCOPED_TRACE(c.what);
    temp_dir dir;
    std::filesystem::create_directories(dir.file("site"));
    write_bytes(dir.file(c.target), "old text");
    ASSERT_EQ(::chmod(dir.file(c.target).c_str(), 0640), 0);
    const std::string link = dir.file("site/page");
    const std::string link_text = c.link_text == nullptr ? dir.file(c.target) : c.link_text;
    if (link_text == "hop") {
      ASSERT_EQ(::symlink(("../" + std::string(c.target)).c_str(), dir.file("site/hop").c_str()),
                0);
    }
    ASSERT_EQ(::symlink(link_text.c_str(), link.c_str()), 0);
    file_facts facts;
    read_back(link, &facts);
    const file_facts* given = c.with_facts ? &facts : nullptr;
    const status written = replace_file(wide(link), "new text", c.durable, given);
    EXPECT_TRUE(written.ok()) << written.reason();
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_bytes(dir.file(c.target)), "new text");
    EXPECT_EQ(mode_of(dir.file(c.target)), 0640u);
    EXPECT_EQ(entries_in(dir.file("real")), 1u) << "no temporary file left behind";
  }
}

TEST(ReplaceFile, RefusesALoopOfLinks) {
  temp_dir dir;
  ASSERT_EQ(::symlink("b", dir.file("a").c_str()), 0);
  ASSERT_EQ(::symlink("a", dir.file("b").c_str()), 0);
  const status written = replace_file(wide(dir.file("a")), "new", true);
  EXPECT_EQ(outcome(written), "open failed");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("a")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("b")));
}

TEST(ReplaceFile, RefusesFoldersAndFilesThatMayNotBeWritten) {
  temp_dir dir;
  EXPECT_EQ(outcome(replace_file(wide(dir.path()), "new", false)), "open failed");
  EXPECT_EQ(outcome(replace_file(wide(dir.file("no/such/folder")), "new", false)), "open failed");
  const std::string file = dir.file("read-only");
  write_bytes(file, "old");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  if (::geteuid() == 0) return;  // root may write any file
  file_facts facts;
  read_back(file, &facts);
  EXPECT_EQ(outcome(replace_file(wide(file), "new", false, &facts)), "open failed");
  EXPECT_EQ(read_bytes(file), "old");
}

// A new file cut short by the file-size limit is removed again: a failed write leaves nothing.
TEST(ReplaceFile, NewFileCutShortIsRemoved) {
  temp_dir dir;
  const std::string file = dir.file("page.html");
  const testing::limited_run run = testing::run_with_file_size_limit(4, [&] {
    file_facts facts;
    read_back(file, &facts);
    return replace_file(wide(file), std::string(1000, 'x'), false, &facts).write_failed() ? 3 : 0;
  });
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_EQ(entries_in(dir.path()), 0u);
}

// A new file is made only where nothing of its name is: a file, a folder or a link there (even a
// dangling one) stays as it was.
TEST(CreateNewFile, WritesOnlyWhereNothingIs) {
  temp_dir dir;
  const std::string file = dir.file("new.txt");
  EXPECT_TRUE(create_new_file(wide(file), "new\n").ok());
  EXPECT_EQ(read_bytes(file), "new\n");
  EXPECT_EQ(mode_of(file), 0666 & ~current_mask());
  const status again = create_new_file(wide(file), "again");
  EXPECT_TRUE(again.already_exists());
  EXPECT_FALSE(again.write_failed());
  EXPECT_EQ(read_bytes(file), "new\n");

  ASSERT_EQ(::symlink(dir.file("gone").c_str(), dir.file("link").c_str()), 0);
  EXPECT_TRUE(create_new_file(wide(dir.file("link")), "x").already_exists());
  EXPECT_FALSE(std::filesystem::exists(dir.file("gone")));
  EXPECT_TRUE(create_new_file(wide(dir.path()), "x").already_exists());

  const status missing = create_new_file(wide(dir.file("no/such/folder")), "x");
  EXPECT_TRUE(missing.missing());
  EXPECT_EQ(outcome(missing), "open failed");
  EXPECT_EQ(entries_in(dir.path()), 2u);
}

// Cut short by the file-size limit, the new file is removed again.
TEST(CreateNewFile, FileCutShortIsRemoved) {
  temp_dir dir;
  const std::string file = dir.file("in.txt");
  const testing::limited_run run = testing::run_with_file_size_limit(4, [&] {
    return create_new_file(wide(file), std::string(1000, 'x')).write_failed() ? 3 : 0;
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
    read_back(file, &facts);
    EXPECT_TRUE(replace_file(wide(file), std::string(c.new_size, 'n'), false, &facts).ok())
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
      read_back(file, &facts);
      return replace_file(wide(file), std::string(c.new_size, 'n'), false, &facts).write_failed()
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
