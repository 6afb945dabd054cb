// Every failure the real binary reports says why, in the system's words: files that cannot be
// read or written, made to fail by the fault library (tests/support/fault_injection.c), limits
// on open files and memory, FIFOs and names too long; an entry that cannot be read ends the run
// before anything is written; control characters from entries reach the terminal escaped.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "site_fixture.h"
#include "temp_dir.h"
#include "text_helpers.h"

namespace diarygen::testing {
namespace {

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A site with two entries, whose pages a first run writes.
void write_entries(const site& s) {
  s.write("src/a.txt", "%entry_name\nA\n%entry_time\n2009.01.01.00.00.00\n%p\na\n%p\n");
  s.write("src/b.txt", "%entry_name\nB\n%entry_time\n2009.02.01.00.00.00\n%p\nb\n%p\n");
}

std::string failure(const std::string& message, const std::string& file,
                    const std::string& reason) {
  return message + file + "\n" + file + ": " + reason + "\n";
}

// An entry that cannot be read ends the run before anything is written, with its name and the
// system's reason, whoever runs the tests.
struct unreadable_case {
  const char* name;
  std::string fault;  // "CALL:ERRNO:TEXT", for the fault library
  const char* reason;
};

TEST(FailureReasons, EntryThatCannotBeReadEndsTheRunBeforeAnythingIsWritten) {
  SKIP_UNLESS_POSIX_PROGRAM("faults preloaded with LD_PRELOAD");
  const unreadable_case cases[] = {
      {"an I/O error", "read:" + std::to_string(EIO) + ":src/b.txt", "Input/output error"},
      {"no permission", "open:" + std::to_string(EACCES) + ":src/b.txt", "Permission denied"},
      {"too many open files", "open:" + std::to_string(EMFILE) + ":src/b.txt",
       "Too many open files"},
  };
  for (const unreadable_case& c : cases) {
    SCOPED_TRACE(c.name);
    site s;
    write_entries(s);
    const auto before = tree_below(s.dir().path());
    run_options options;
    options.fault = c.fault;
    const run_result r = s.run(options);
    EXPECT_EQ(r.output, failure("fail to open input file, ", s.file("src/b.txt"), c.reason));
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(tree_below(s.dir().path()), before) << "nothing written, config.txt untouched";
  }
}

// A FIFO among the entries is never opened: a writer waiting for a reader stays waiting.
TEST(FailureReasons, FifoEntryIsNeverOpenedAndEndsTheRun) {
  SKIP_UNLESS_POSIX_PROGRAM("FIFOs");
  site s;
  write_entries(s);
  const std::string fifo = s.file("src/c.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto before = tree_below(s.dir().path());
  const run_result r = s.run();
  EXPECT_EQ(r.output, failure("fail to open input file, ", fifo, "Not a regular file"));
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(tree_below(s.dir().path()), before);
  // Opened for reading, the FIFO would let this open for writing through at once.
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  EXPECT_EQ(writer, -1) << "a reader still had it open";
  EXPECT_EQ(errno, ENXIO);
  if (writer >= 0) ::close(writer);
}

// A full disk is said once, with its reason; the pages that find no room after it are counted.
TEST(FailureReasons, FullDiskIsSaidOnceAndTheRestCounted) {
  SKIP_UNLESS_POSIX_PROGRAM("a file size limit (RLIMIT_FSIZE)");
  site s;
  write_entries(s);
  run_options options;
  options.fault = "write:" + std::to_string(ENOSPC) + ":/out/";
  const run_result r = s.run(options);
  const std::string first =
      failure("fail to write output file, ", s.file("out/index.rdf"), "No space left on device");
  EXPECT_TRUE(contains(r.output, first +
                                     "the disk is full: the files that find no room are counted,"
                                     " not listed\n"))
      << r.output;
  EXPECT_EQ(count_of(r.output, "No space left on device"), 2u) << r.output;
  // The category page, two month pages, two entry pages and index.html, counted before the end.
  EXPECT_TRUE(contains(
      r.output, "write config.txt\n6 more files not written: No space left on device\ndone\n"))
      << r.output;
  EXPECT_EQ(r.exit_status, 1);
}

// The folder of config.txt forced to disk after the rename: a failure there is reported.
TEST(FailureReasons, SiteFolderThatCannotBeForcedToDiskFailsTheRun) {
  SKIP_UNLESS_POSIX_PROGRAM("faults preloaded with LD_PRELOAD");
  site s;
  write_entries(s);
  run_options options;
  options.fault = "fsync_folder:" + std::to_string(EIO) + ":.";
  const run_result r = s.run(options);
  EXPECT_TRUE(contains(
      r.output,
      failure("fail to write output file, ", "config.txt", "Input/output error") + "done\n"))
      << r.output;
  EXPECT_EQ(r.exit_status, 1);
}

// Out of file descriptors, config.txt cannot be read: the reason comes before the line that says
// there are no settings.
TEST(FailureReasons, ConfigTxtThatCannotBeOpenedIsNamedWithItsReason) {
  SKIP_UNLESS_POSIX_PROGRAM("faults preloaded with LD_PRELOAD");
  site s;
  run_options options;
  options.fault = "open:" + std::to_string(EMFILE) + ":config.txt";
  const run_result r = s.run(options);
  EXPECT_EQ(r.output, failure("fail to open input file, ", "config.txt", "Too many open files") +
                          "basic_xml<CharT> search string not found\nconfig.txt: not read, so there"
                          " are no settings (run diarygen in a site folder, or give one with -C "
                          "DIR)\n");
  EXPECT_EQ(r.exit_status, 1);
}

TEST(FailureReasons, PageNameTooLongIsNamed) {
  SKIP_UNLESS_POSIX_PROGRAM("the reason ENAMETOOLONG, which Wine gives as an invalid name");
  site s;
  const std::string name(252, 'n');
  s.write("src/" + name + ".tx", "%entry_name\nN\n%p\nn\n%p\n");
  const run_result r = s.run();
  const std::string page = s.file("out/" + name + ".html");
  EXPECT_TRUE(contains(r.output, failure("fail to open output file, ", page, "File name too long")))
      << r.output;
  EXPECT_EQ(r.exit_status, 1);
}

// Escape sequences in an entry would recolour the terminal or retitle its window.
TEST(FailureReasons, ControlCharactersReachTheTerminalEscaped) {
  site s;
  s.write("src/a.txt", "\x1b[31mred\n");
  s.write("src/b.txt", "%entry_name\nB\n\x1b]0;title\a\n");
  const run_result r = s.run();
  EXPECT_FALSE(contains(r.output, "\x1b")) << r.output;
  EXPECT_FALSE(contains(r.output, "\a")) << r.output;
  EXPECT_TRUE(contains(r.output, "bad syntax, what=\\x1b[31mred, file=") ||
              contains(r.output, "bad syntax, what=\\x1b]0;title\\x07, file="))
      << r.output;
  EXPECT_EQ(r.exit_status, 1);
}

// An entry too large for the memory left is named; the sanitizer's runtime cannot start under
// a limit on the address space, so this runs in the build without it.
TEST(FailureReasons, EntryTooLargeForTheMemoryIsNamed) {
  SKIP_UNLESS_POSIX_PROGRAM("a limit on the address space (RLIMIT_AS)");
  if (built_with_address_sanitizer()) GTEST_SKIP() << "the address space cannot be limited";
  site s;
  std::string text = "%entry_name\nbig\n%p\n";
  const std::string line(100, 'x');
  while (text.size() < 300'000'000) text += line + "\n";
  write_bytes(s.file("src/big.txt"), text + "%p\n");
  run_options options;
  options.memory_limit = 600'000'000;
  const run_result r = s.run(options);
  EXPECT_TRUE(contains(r.output, "std::bad_alloc\n" + s.file("src/big.txt") +
                                     ": not enough memory to read this entry\n"))
      << r.output;
  EXPECT_EQ(r.exit_status, 1);
}

}  // namespace
}  // namespace diarygen::testing
