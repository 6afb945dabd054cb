// Shared set-up of the site generation tests: a run context of the test's own (settings, a fresh
// registry, a reporter on the console), UTC as the local time zone, a temporary output folder,
// entries made from local calendar fields, and captured console output.
#ifndef DIARYGEN_TESTS_SUPPORT_SITE_TEST_SUPPORT_H_
#define DIARYGEN_TESTS_SUPPORT_SITE_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "capture.h"
#include "entries/entry.h"
#include "host/console.h"
#include "host/local_time.h"
#include "host/reporter.h"
#include "site/run_context.h"
#include "temp_dir.h"
#include "text/codec.h"
#include "time_zone.h"

namespace diarygen::testing {

inline entry make_entry(const std::wstring& entry_path, const std::wstring& name, std::int64_t time,
                        std::vector<std::wstring> categories = {}, const std::wstring& title = L"",
                        const std::wstring& body = L"") {
  entry e;
  e.entry_path = entry_path;
  e.entry_name = name;
  e.entry_time = time;
  e.entry_category = std::move(categories);
  e.title = title;
  e.entry_body = encoded_text(body);
  return e;
}

// Console bytes of wide text (code page 932, line ends as they are).
inline std::string console_text(const std::wstring& text) { return encode_cp932(text); }

// File bytes of wide text (code page 932, CR LF).
inline std::string disk_bytes(const std::wstring& text) { return text_to_disk(text); }

// The console lines of write_text_file for a file that did not exist before.
inline std::string new_file_lines(const std::string& file) {
  return "fail to open input file, " + file + "\nwrite " + file + "\n";
}

// The console lines of write_text_file for a file whose folder is missing, and the wait after.
inline std::string missing_folder_lines(const std::string& file) {
  return "fail to open input file, " + file + "\nfail to open output file, " + file + "\n" + file +
         ": No such file or directory" + kWaitedOnEmptyInput;
}

class site_test : public ::testing::Test {
 protected:
  site_test() {
    run.settings.home_addr = L"http://d.example/";
    run.settings.site_name = L"Diary";
  }

  void SetUp() override {
    set_time_zone("UTC");
    // Waits after reported failures must not block the tests.
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    old_cwd_ = cwd;
    ::free(cwd);
  }

  void TearDown() override { ASSERT_EQ(::chdir(old_cwd_.c_str()), 0); }

  // Counts every entry into the run's registry, oldest first, as a run does.
  void count_all(const std::vector<entry>& entries) {
    run.categories.count_entries(entries, run.threads);
  }

  // Makes the temporary folder the current folder, where templates are read from.
  void enter_dir() { ASSERT_EQ(::chdir(dir.path().c_str()), 0); }

  std::wstring out() const { return dir.wpath(); }
  std::string out_file(const std::string& relative) const { return dir.file(relative); }

  temp_dir dir;
  // The run the test makes: its messages go to standard output, its waits read the empty input.
  console terminal;
  reporter report{terminal};
  run_context run{report};

 private:
  std::string old_cwd_;
};

}  // namespace diarygen::testing

#endif  // DIARYGEN_TESTS_SUPPORT_SITE_TEST_SUPPORT_H_
