// Runs stopped by SIGINT, SIGTERM or SIGHUP, or killed, at moments spread over a run that
// rewrites every page, the feed and config.txt: what they leave, and what the next run makes
// of it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "site_fixture.h"
#include "temp_dir.h"

namespace diarygen::testing {
namespace {

constexpr int kEntries = 600;

// A site of kEntries entries in three categories over many months, after its first run.
void make_built_site(const site& s) {
  for (int i = 0; i < kEntries; ++i) {
    char time[32];
    std::snprintf(time, sizeof time, "%04d.%02d.%02d.12.00.00", 2001 + i / 36, i / 3 % 12 + 1,
                  i % 3 * 9 + 1);
    const std::string n = std::to_string(i);
    s.write("src/e" + n + ".txt", "%entry_name\nentry " + n + "\n%entry_time\n" + time +
                                      "\n%entry_category\nc" + std::to_string(i % 3) + "\n%p\n" +
                                      std::string(200, 'a' + i % 26) + "\n%p\n");
  }
  ASSERT_EQ(s.run().exit_status, 0);
}

// A newest entry, in a month and a category of its own: every page lists it, and config.txt
// numbers its category.
void add_newest_entry(const site& s) {
  s.write("src/newest.txt",
          "%entry_name\nnewest\n%entry_time\n2099.01.01.00.00.00\n%entry_category\nfresh\n%p\n"
          "new\n%p\n");
}

struct clean_run {
  file_tree before;  // the site before the newest entry was added
  file_tree after;   // and after a run with it
  std::chrono::microseconds duration;
};

const clean_run& clean() {
  static const clean_run result = [] {
    clean_run r;
    site s;
    make_built_site(s);
    add_newest_entry(s);
    r.before = tree_below(s.dir().path());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(s.run().exit_status, 0);
    r.duration = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    r.after = tree_below(s.dir().path());
    return r;
  }();
  return result;
}

// The moments of a run, as parts of a clean one's time, at which it is stopped.
const double kMoments[] = {0.1, 0.3, 0.5, 0.7, 0.9};

// Runs the site with the newest entry added on threads threads, stopped by signal at moment of
// the run.
run_result stopped_run(const site& s, int signal, double moment, const char* threads = "8") {
  make_built_site(s);
  add_newest_entry(s);
  run_options options;
  options.args = {"-j", threads};
  options.stop_signal = signal;
  options.stop_after = std::chrono::microseconds(
      static_cast<long long>(moment * static_cast<double>(clean().duration.count())));
  return s.run(options);
}

TEST(Interruption, SignalLeavesEveryFileOldOrNewAndNoTemporaryFile) {
  SKIP_UNLESS_POSIX_PROGRAM("signals");
  const clean_run& c = clean();
  ASSERT_NE(c.before.at("out/index.html"), c.after.at("out/index.html"));
  ASSERT_NE(c.before.at("config.txt"), c.after.at("config.txt"));
  // On one thread a signal ends the run between two files; on many, the thread that reads the
  // signals ends it once every thread has finished its file.
  for (const char* threads : {"1", "8"}) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      for (const double moment : kMoments) {
        site s;
        const run_result r = stopped_run(s, signal, moment, threads);
        const std::string which = std::string(strsignal(signal)) + " at " + std::to_string(moment) +
                                  " on " + threads + " threads";
        // A run that ended before the signal came has ended as it should.
        EXPECT_TRUE(r.exit_status == 128 + signal || r.exit_status == 0)
            << which << ": " << r.exit_status;
        // Every file holds what it held or what a clean run writes there; no other file is there
        // but the empty lock file, which the next run takes and removes.
        for (const auto& [name, bytes] : tree_below(s.dir().path())) {
          if (name == ".diarygen-lock" && bytes.empty()) continue;
          const auto old_file = c.before.find(name);
          const auto new_file = c.after.find(name);
          EXPECT_TRUE((old_file != c.before.end() && old_file->second == bytes) ||
                      (new_file != c.after.end() && new_file->second == bytes))
              << which << ": " << name;
        }
        EXPECT_EQ(s.run().exit_status, 0) << which;
        EXPECT_EQ(tree_below(s.dir().path()), c.after) << which;
      }
    }
  }
}

TEST(Interruption, RunAfterAKillGivesWhatACleanRunGives) {
  SKIP_UNLESS_POSIX_PROGRAM("signals");
  const clean_run& c = clean();
  for (const double moment : kMoments) {
    site s;
    const run_result r = stopped_run(s, SIGKILL, moment);
    EXPECT_TRUE(r.exit_status == 128 + SIGKILL || r.exit_status == 0) << moment;
    const run_result next = s.run();
    EXPECT_EQ(next.exit_status, 0) << moment << "\n" << next.output_utf8();
    EXPECT_EQ(tree_below(s.dir().path()), c.after) << moment;
  }
}

}  // namespace
}  // namespace diarygen::testing
