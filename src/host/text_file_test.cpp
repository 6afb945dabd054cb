#include "host/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "capture.h"
#include "file_size_limit.h"
#include "host/run_status.h"
#include "temp_dir.h"

namespace diarygen {
namespace {

using testing::captured;
using testing::file_exists;
using testing::read_bytes;
using testing::temp_dir;
using testing::write_bytes;

std::time_t modification_time(const std::string& file) {
  struct stat info {};
  ::stat(file.c_str(), &info);
  return info.st_mtime;
}

TEST(ReadTextFile, DecodesCodePage932AndLineEnds) {
  temp_dir dir;
  write_bytes(dir.file("a.txt"), "\x93\xfa\x8b\x4c\r\nline\r\n");
  std::wstring text;
  read_text_file(dir.wfile("a.txt"), text, true);
  EXPECT_EQ(text, L"\u65e5\u8a18\nline\n");
}

TEST(ReadTextFile, StopsAtTheFirstNul) {
  temp_dir dir;
  write_bytes(dir.file("a.txt"), std::string("ab\0cd", 5));
  std::wstring text;
  read_text_file(dir.wfile("a.txt"), text, true);
  EXPECT_EQ(text, L"ab");
}

TEST(ReadTextFile, ReportsAMissingFileAndKeepsTheText) {
  temp_dir dir;
  std::wstring text = L"kept";
  const std::wstring name = dir.wfile("missing.txt");
  EXPECT_EQ(captured([&] { read_text_file(name, text, true); }),
            "fail to open input file, " + dir.file("missing.txt"));
  EXPECT_EQ(captured([&] { read_text_file(name, text, false); }),
            "fail to open input file, " + dir.file("missing.txt") + "\n");
  EXPECT_EQ(text, L"kept");
  EXPECT_EQ(captured([&] { read_text_file(dir.wpath(), text, false); }),
            "fail to open input file, " + dir.path() + "\n");
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  EXPECT_EQ(captured([&] { read_text_file(dir.wfile("fifo"), text, false); }),
            "fail to open input file, " + dir.file("fifo") + "\n");
  EXPECT_EQ(text, L"kept");
}

TEST(WriteTextFile, NewFileIsReportedMissingThenWritten) {
  temp_dir dir;
  const std::string file = dir.file("p.html");
  EXPECT_EQ(captured([&] { write_text_file(L"\u65e5\u8a18\n", dir.wfile("p.html")); }),
            "fail to open input file, " + file + "\nwrite " + file + "\n");
  EXPECT_EQ(read_bytes(file), "\x93\xfa\x8b\x4c\r\n");
}

TEST(WriteTextFile, EmptyTextForAMissingFileIsSkippedAndCreatesNothing) {
  temp_dir dir;
  const std::string file = dir.file("p.html");
  EXPECT_EQ(captured([&] { write_text_file(L"", dir.wfile("p.html")); }),
            "fail to open input file, " + file + "\nskip " + file + "\n");
  EXPECT_FALSE(file_exists(file));
}

TEST(WriteTextFile, EqualTextIsSkippedAndTheFileUntouched) {
  struct skip_case {
    const char* name;
    std::string on_disk;
    std::wstring content;
  };
  const skip_case cases[] = {
      {"same bytes", "a\r\nb", L"a\nb"},
      {"LF-only line ends", "a\nb\n", L"a\nb\n"},
      {"text after a NUL is not compared", std::string("ab\0zz", 5), L"ab"},
  };
  for (const skip_case& c : cases) {
    temp_dir dir;
    const std::string file = dir.file("p.html");
    write_bytes(file, c.on_disk);
    struct timespec old_times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), old_times, 0);
    EXPECT_EQ(captured([&] { write_text_file(c.content, dir.wfile("p.html")); }),
              "skip " + file + "\n")
        << c.name;
    EXPECT_EQ(read_bytes(file), c.on_disk) << c.name;
    EXPECT_EQ(modification_time(file), 1000000000) << c.name;
  }
}

// The old bytes of a page's leading pieces, when unchanged, are not decoded again: that must
// give the same answers as decoding them all.
TEST(WriteTextFile, ChangedTextReplacesTheFileAndKeepsItsMode) {
  temp_dir dir;
  const std::string file = dir.file("p.html");
  write_bytes(file, "old\r\n");
  ::chmod(file.c_str(), 0640);
  EXPECT_EQ(captured([&] { write_text_file(L"new\n", dir.wfile("p.html")); }),
            "write " + file + "\n");
  EXPECT_EQ(read_bytes(file), "new\r\n");
  struct stat info {};
  ::stat(file.c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(WriteTextFile, MissingFolderIsAnOpenFailure) {
  temp_dir dir;
  const std::string file = dir.file("category/c0.html");
  EXPECT_EQ(captured([&] { write_text_file(L"x", dir.wfile("category/c0.html")); }),
            "fail to open input file, " + file + "\nfail to open output file, " + file);
  EXPECT_TRUE(run_failed());
}

// A write cut short by the file-size limit must leave the old file whole and fail the run.
TEST(WriteTextFile, FailedWriteKeepsTheOldFile) {
  temp_dir dir;
  const std::string file = dir.file("config.txt");
  write_bytes(file, "old content\r\n");
  const testing::limited_run run = testing::run_with_file_size_limit(4, [&] {
    write_text_file(std::wstring(1000, L'x'), dir.wfile("config.txt"), true);
    return run_failed() ? 3 : 0;
  });
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_EQ(run.printed, "fail to write output file, " + file);
  EXPECT_EQ(read_bytes(file), "old content\r\n");
  EXPECT_EQ(
      std::system(("test -z \"$(ls -A " + dir.path() + " | grep -v '^config.txt$')\"").c_str()), 0)
      << "temporary file left behind";
}

}  // namespace
}  // namespace diarygen
