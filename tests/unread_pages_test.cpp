// A run knows a page unchanged without reading it from the record the list of the files written
// keeps of it (its size, times, inode and the hash of its bytes), by the real binary; any doubt
// sends it back to reading and comparing, so a page changed by hand is still written again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "site_fixture.h"
#include "text/plain_paths.h"

namespace diarygen::testing {
namespace {

namespace stdfs = std::filesystem;

const std::string kPage = "out/2009/a.html";
const std::string kList = "out/.diarygen-files";
// Opening an entry page then fails, which a run that reads it says.
const std::string kFaultOnPages = "open:13:/out/2009/";

void write_entries(const site& s) {
  for (const char* name : {"a", "b"}) {
    s.write(std::string("src/2009/") + name + ".txt",
            std::string("%entry_name\n") + name + "\n%entry_time\n2009.03.0" +
                (name[0] == 'a' ? "5" : "6") + ".10.00.00\n%p\ntext of " + name + "\n%p\n");
  }
}

// A run after the last one has stamped its list: a record taken in the tick of the clock in which
// its list was written is not trusted, and the next tick is some milliseconds away.
run_result run_later(const site& s, const run_options& options = run_options()) {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return s.run(options);
}

// A site whose pages have records its list trusts: built, then run once more.
void build_recorded_site(const site& s) {
  write_entries(s);
  ASSERT_EQ(s.run().exit_status, 0);
  ASSERT_EQ(run_later(s).exit_status, 0);
  ASSERT_EQ(read_bytes(s.file(kList)).rfind("diarygen-files 2\n", 0), 0u);
}

// Changes the page's bytes for others of the same length, its modification time put back.
void edit_keeping_size_and_time(const site& s) {
  struct stat before;
  ASSERT_EQ(::stat(s.file(kPage).c_str(), &before), 0);
  std::string page = read_bytes(s.file(kPage));
  page[page.find("text of a")] = 'T';
  write_bytes(s.file(kPage), page);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, s.file(kPage).c_str(), times, 0), 0);
}

// What the plain build, which reads and compares every page, does not do.
TEST(UnreadPages, UnchangedRunReadsNoPage) {
  if (kPlainPaths) GTEST_SKIP() << "the plain build reads every page";
  SKIP_UNLESS_POSIX_PROGRAM("records of the pages written (Windows reads every page)");
  site s;
  build_recorded_site(s);
  run_options faulty;
  faulty.fault = kFaultOnPages;
  const run_result r = run_later(s, faulty);
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(r.output.find("fail"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("skip " + s.file(kPage) + "\n"), std::string::npos) << r.output;
}

struct doubt_case {
  const char* what;
  std::function<void(const site&)> make;
};

// Each leaves the page's record in doubt: the page is read, found other than the run's, and
// written again.
TEST(UnreadPages, PageInDoubtIsReadAndWrittenAgain) {
  SKIP_UNLESS_POSIX_PROGRAM("records of the pages written (Windows reads every page)");
  const doubt_case cases[] = {
      {"edited in place, its size and modification time kept", edit_keeping_size_and_time},
      {"replaced by a copy of another run's page, its times kept",
       [](const site& s) {
         const std::string page = read_bytes(s.file(kPage));
         stdfs::remove(s.file(kPage));
         std::string other = page;
         other[other.find("text of a")] = 'T';
         write_bytes(s.file(kPage), other);
       }},
      {"a list of the first version, without records",
       [](const site& s) {
         edit_keeping_size_and_time(s);
         write_bytes(s.file(kList), listed_names(read_bytes(s.file(kList))));
       }},
      {"a list whose record of the page is torn",
       [](const site& s) {
         edit_keeping_size_and_time(s);
         std::string list = read_bytes(s.file(kList));
         const size_t line = list.find("2009/a.html\t");
         list.replace(line, list.find('\n', line) - line, "2009/a.html\t-");
         write_bytes(s.file(kList), list);
       }},
  };
  for (const doubt_case& c : cases) {
    SCOPED_TRACE(c.what);
    site s;
    build_recorded_site(s);
    const std::string page = read_bytes(s.file(kPage));
    c.make(s);
    const run_result r = run_later(s);
    EXPECT_EQ(r.exit_status, 0) << r.output;
    EXPECT_NE(r.output.find("write " + s.file(kPage) + "\n"), std::string::npos) << r.output;
    EXPECT_EQ(read_bytes(s.file(kPage)), page);
    // Recorded again (trusted once a later run's list vouches for it, as in build_recorded_site),
    // the page is known unchanged without being read.
    if (kPlainPaths) continue;
    ASSERT_EQ(run_later(s).exit_status, 0);
    run_options faulty;
    faulty.fault = kFaultOnPages;
    const run_result unread = run_later(s, faulty);
    EXPECT_EQ(unread.output.find("fail"), std::string::npos) << unread.output;
  }
}

// The records are what the files are: their sizes, times and inodes, read back by the system.
TEST(UnreadPages, RecordsAreThoseOfTheFiles) {
  SKIP_UNLESS_POSIX_PROGRAM("records of the pages written (Windows reads every page)");
  site s;
  build_recorded_site(s);
  const std::string list = read_bytes(s.file(kList));
  const size_t line = list.find("2009/a.html\t");
  ASSERT_NE(line, std::string::npos) << list;
  struct stat info;
  ASSERT_EQ(::stat(s.file(kPage).c_str(), &info), 0);
  const auto ns = [](const struct timespec& t) {
    return std::to_string(static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
  };
  const std::string fields = std::to_string(info.st_size) + "\t" + ns(info.st_mtim) + "\t" +
                             ns(info.st_ctim) + "\t" + std::to_string(info.st_ino) + "\t";
  EXPECT_EQ(list.compare(line + 12, fields.size(), fields), 0) << list.substr(line, 120);
  const size_t end = list.find('\n', line);
  EXPECT_EQ(end - (line + 12 + fields.size()), 32u) << list.substr(line, 120);
}

}  // namespace
}  // namespace diarygen::testing
