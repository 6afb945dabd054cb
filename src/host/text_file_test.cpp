/*
 * Runs read_text_file and write_text_file on real files in temporary folders and checks the
 * returned statuses, the bytes left on disk and the exact text printed. The reading tests call the
 * function directly and expect no output. The writing tests mostly go through the fixture's
 * written(), which writes, hands the outcome to a reporter and returns what was printed, leaving
 * the outcome in a member for closer checks. The wording of the reporter is thus part of what
 * these tests hold fixed.
 */
#include "host/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>

#include "capture.h"
#include "file_size_limit.h"
#include "host/console.h"
#include "host/reporter.h"
#include "temp_dir.h"

namespace diarygen {
namespace {

using testing::captured;
using testing::file_exists;
using testing::read_bytes;
using testing::temp_dir;
using testing::write_bytes;

// The structure starts zeroed, so a file that cannot be examined gives 0, which no expected time
// here equals.
std::time_t modification_time(const std::string& file) {
  struct stat info {};
  ::stat(file.c_str(), &info);
  return info.st_mtime;
}

TEST(ReadTextFile, DecodesCodePage932AndLineEnds) {
  temp_dir dir;
  // The second character's last byte, 0x4c, is also the ASCII letter L, so a decoder that took
  // bytes one by one would leave a stray letter in the text.
  write_bytes(dir.file("a.txt"), "\x93\xfa\x8b\x4c\r\nline\r\n");
  file_text file;
  ASSERT_TRUE(read_text_file(dir.wfile("a.txt"), std::nullopt, file).ok());
  EXPECT_EQ(file.text, L"\u65e5\u8a18\nline\n");
  EXPECT_EQ(file.encoding, text_encoding::cp932);
  EXPECT_EQ(file.bad_line, std::nullopt);
}

TEST(ReadTextFile, StopsAtTheFirstNul) {
  temp_dir dir;
  // The length is given because a string made from the literal alone would end at the NUL and hold
  // only "ab".
  write_bytes(dir.file("a.txt"), std::string("ab\0cd", 5));
  file_text file;
  ASSERT_TRUE(read_text_file(dir.wfile("a.txt"), std::nullopt, file).ok());
  EXPECT_EQ(file.text, L"ab");
}

// The reader says nothing itself: the run reports the failure (reporter::read_failed).
TEST(ReadTextFile, FailsForWhatCannotBeReadAndPrintsNothing) {
  temp_dir dir;
  // Opening a FIFO for reading normally blocks until a writer comes, so a reader that did not
  // guard against it would hang here. The assertion matters too: without the FIFO, its case would
  // merely repeat the missing file's.
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  for (const std::wstring& name : {dir.wfile("missing.txt"), dir.wpath(), dir.wfile("fifo")}) {
    file_text text;
    status read;
    EXPECT_EQ(captured([&] { read = read_text_file(name, std::nullopt, text); }), "")
        << ::testing::PrintToString(name);
    EXPECT_FALSE(read.ok()) << ::testing::PrintToString(name);
  }
}

// What the run prints for a write, as the reporter prints it.
class WriteTextFile : public ::testing::Test {
 protected:
  std::string written(const std::wstring& content, const std::wstring& file_name) {
    return captured([&] {
      // The outcome is kept before it is reported, so a test can check the statuses behind the
      // printed lines. The call uses the defaults: code page 932, not durable.
      outcome = write_text_file(files, content, file_name);
      report.text_written(file_name, outcome);
    });
  }
  file_access files;

  write_outcome outcome;
  // Must stay declared before report, which is constructed from it. The test framework makes a new
  // fixture for each test, so a failure noted by one reporter does not reach the next test.
  console terminal;
  reporter report{terminal};
};

TEST_F(WriteTextFile, NewFileIsReportedMissingThenWritten) {
  temp_dir dir;
  const std::string file = dir.file("p.html");
  EXPECT_EQ(written(L"\u65e5\u8a18\n", dir.wfile("p.html")),
            "fail to open input file, " + file + "\nwrite " + file + "\n");
  EXPECT_EQ(read_bytes(file), "\x93\xfa\x8b\x4c\r\n");
  EXPECT_FALSE(outcome.read.ok());
  EXPECT_FALSE(outcome.skipped);
  EXPECT_TRUE(outcome.written.ok());
  // The failed read of the old file is printed but does not fail the run, since a new page has no
  // old file.
  EXPECT_FALSE(report.run_failed());
}

TEST_F(WriteTextFile, EmptyTextForAMissingFileIsSkippedAndCreatesNothing) {
  temp_dir dir;
  const std::string file = dir.file("p.html");
  // With no old text to compare, the write is skipped only because every piece of the content is
  // empty.
  EXPECT_EQ(written(L"", dir.wfile("p.html")),
            "fail to open input file, " + file + "\nskip " + file + "\n");
  EXPECT_FALSE(file_exists(file));
  EXPECT_FALSE(outcome.read.ok());
  EXPECT_TRUE(outcome.skipped);
}

TEST_F(WriteTextFile, EqualTextIsSkippedAndTheFileUntouched) {
  struct skip_case {
    const char* name;
    std::string on_disk;
    std::wstring content;
  };
  // The first case ends at the byte comparison. In the other two the bytes differ, as "a\nb\n"
  // goes to disk as "a\r\nb\r\n" and "ab" lacks the tail after the NUL, so only decoding the old
  // file shows the text equal.
  const skip_case cases[] = {
      {"same bytes", "a\r\nb", L"a\nb"},
      {"LF-only line ends", "a\nb\n", L"a\nb\n"},
      {"text after a NUL is not compared", std::string("ab\0zz", 5), L"ab"},
  };
  for (const skip_case& c : cases) {
    temp_dir dir;
    const std::string file = dir.file("p.html");
    write_bytes(file, c.on_disk);
    // The modification time is set far in the past and the access time left alone. A rewrite, even
    // with identical bytes, would move it to the present, which a file made a moment ago could not
    // show in whole seconds.
    struct timespec old_times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), old_times, 0);
    EXPECT_EQ(written(c.content, dir.wfile("p.html")), "skip " + file + "\n") << c.name;
    EXPECT_EQ(read_bytes(file), c.on_disk) << c.name;
    EXPECT_EQ(modification_time(file), 1000000000) << c.name;
    EXPECT_TRUE(outcome.read.ok()) << c.name;
    EXPECT_TRUE(outcome.skipped) << c.name;
  }
}

// The old bytes of a page's leading pieces, when unchanged, are not decoded again: that must
// give the same answers as decoding them all.
TEST_F(WriteTextFile, ChangedTextReplacesTheFileAndKeepsItsMode) {
  temp_dir dir;
  const std::string file = dir.file("p.html");
  write_bytes(file, "old\r\n");
  ::chmod(file.c_str(), 0640);
  EXPECT_EQ(written(L"new\n", dir.wfile("p.html")), "write " + file + "\n");
  EXPECT_EQ(read_bytes(file), "new\r\n");
  EXPECT_TRUE(outcome.read.ok());
  EXPECT_FALSE(outcome.skipped);
  EXPECT_TRUE(outcome.written.ok());
  struct stat info {};
  ::stat(file.c_str(), &info);
  // The mask drops the file type bits, leaving the permissions. They must survive the replacement
  // of the old file's content.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(WriteTextFile, MissingFolderIsAnOpenFailure) {
  temp_dir dir;
  const std::string file = dir.file("category/c0.html");
  EXPECT_EQ(written(L"x", dir.wfile("category/c0.html")),
            "fail to open input file, " + file + "\nfail to open output file, " + file + "\n" +
                file + ": No such file or directory" + testing::kWaitedOnEmptyInput);
  EXPECT_FALSE(outcome.read.ok());
  EXPECT_FALSE(outcome.skipped);
  EXPECT_FALSE(outcome.written.ok());
  // The failure came at opening, before any byte was written, so the message speaks of opening the
  // output file. Unlike the failed read, this one fails the run.
  EXPECT_FALSE(outcome.written.write_failed());
  EXPECT_TRUE(report.run_failed());
}

// A write cut short by the file-size limit must leave the old file whole and fail the run.
TEST_F(WriteTextFile, FailedWriteKeepsTheOldFile) {
  temp_dir dir;
  const std::string file = dir.file("config.txt");
  write_bytes(file, "old content\r\n");
  // The 1000 characters take 1000 bytes in code page 932, far past the limit of 4, so the write
  // breaks off partway. The lambda's result comes back as exit_status, which makes 3 the sign of a
  // failed run.
  const testing::limited_run run = testing::run_with_file_size_limit(4, [&] {
    const std::wstring name = dir.wfile("config.txt");
    file_access files;
    report.text_written(name, write_text_file(files, std::wstring(1000, L'x'), name, true));
    return report.run_failed() ? 3 : 0;
  });
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_EQ(run.printed, "fail to write output file, " + file + "\n" + file + ": File too large" +
                             testing::kWaitedOnEmptyInput);
  EXPECT_EQ(read_bytes(file), "old content\r\n");
  // Lists hidden names as well, so a leftover temporary file is found even if its name starts with
  // a dot.
  EXPECT_EQ(
      std::system(("test -z \"$(ls -A " + dir.path() + " | grep -v '^config.txt$')\"").c_str()), 0)
      << "temporary file left behind";
}

}  // namespace
}  // namespace diarygen
