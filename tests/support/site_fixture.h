// End-to-end test support: a site folder in a temporary directory, and runs of the real
// diarygen binary in it.
#ifndef DIARYGEN_TESTS_SUPPORT_SITE_FIXTURE_H_
#define DIARYGEN_TESTS_SUPPORT_SITE_FIXTURE_H_

#include <chrono>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "text_helpers.h"

namespace diarygen::testing {

// True when the program under test is diarygen.exe under Wine (a build with
// DIARYGEN_WINDOWS_EXE), false for this system's own build.
#ifdef DIARYGEN_TESTS_WINDOWS_EXE
inline constexpr bool kTestsWindowsProgram = true;
#else
inline constexpr bool kTestsWindowsProgram = false;
#endif

// Skips the test when the program under test is the Windows one: the test needs what only POSIX
// systems have (signals, faults preloaded with LD_PRELOAD, resource limits, other users, FIFOs,
// symbolic links, a terminal, names as bytes), given as what.
#define SKIP_UNLESS_POSIX_PROGRAM(what) \
  if (::diarygen::testing::kTestsWindowsProgram) GTEST_SKIP() << "POSIX systems only: " what

// A text that diarygen prints in UTF-8 on POSIX systems (a file name for a script to open, or
// any message under a UTF-8 locale) as it is printed: in code page 932 on Windows, where every
// message written to a file or a pipe is.
std::string printed_text(const std::string& utf8_name);

// Wide text (in tests: UTF-8 source literals) as it lies on disk: code page 932, CR LF. In
// UTF-8 with CR LF it is crlf_line_ends(utf8_text).
std::string cp932(const std::string& utf8_text);
// Code page 932 text as it lies on disk, in UTF-8 with LF line ends.
std::string from_cp932(const std::string& bytes);

struct run_result {
  std::string output;  // everything diarygen printed, as bytes (standard error too, unless split)
  std::string error_output;  // standard error, when split from the output
  int exit_status = -1;
  std::string output_utf8() const;  // output decoded from code page 932
};

struct run_options {
  std::vector<std::string> args;    // the command line after the program's name
  std::string input;                // what standard input holds
  bool input_stays_open = false;    // the input pipe is not closed until the program ends
  bool split_error_output = false;  // standard error apart, in run_result::error_output
  long file_size_limit = -1;        // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored
  std::string user;                 // run as this user (needs root), e.g. "nobody"
  std::string time_zone = "JST-9";  // TZ of the run, so that local times are known
  int timeout_seconds = 120;
  // The locale of the run: LC_ALL when not empty, else LANG; the console's encoding follows it.
  std::string lc_all = "C";
  std::string lang;
  int stop_signal = 0;  // sent to the run stop_after its start, when not 0
  std::chrono::microseconds stop_after{0};
  // A system call of the run that fails, as fault_injection.c reads it: "CALL:ERRNO:TEXT".
  std::string fault;
  long memory_limit = -1;  // RLIMIT_AS in bytes, when not negative
  // Variables of the run's environment, each set to its value, or unset when that is empty.
  std::map<std::string, std::string> environment;
};

// The local times of the runs' zone (JST-9) from start to end, one a second, as the strftime
// pattern format writes them: what a run that began and ended then may have taken as now.
std::vector<std::string> run_times(std::time_t start, std::time_t end, const char* format);

// True when the binary under test is built with AddressSanitizer, which a limit on the address
// space stops at its start.
bool built_with_address_sanitizer();

// Options with only the standard input set.
inline run_options with_input(std::string input) {
  run_options options;
  options.input = std::move(input);
  return options;
}

// Options with only the command line set.
inline run_options with_args(std::vector<std::string> args) {
  run_options options;
  options.args = std::move(args);
  return options;
}

// Runs diarygen with folder as its current folder. SIGINT, SIGTERM and SIGHUP have their
// default actions in it, whatever they have in the test.
run_result run_diarygen(const std::string& folder, const run_options& options = {});

// A site: config.txt built from the given settings and category items, templates, and the
// folders src/, out/, out/category/ and out/month/. Every text is given in UTF-8 and written
// in code page 932.
class site {
 public:
  site();
  const temp_dir& dir() const { return dir_; }
  std::string file(const std::string& relative) const { return dir_.file(relative); }

  // Writes a text file of the site, in code page 932 with CR LF.
  void write(const std::string& relative, const std::string& utf8_text) const;
  // Writes a text file of the site in UTF-8 with CR LF.
  void write_utf8(const std::string& relative, const std::string& utf8_text) const;
  // A text file of the site decoded to UTF-8 with LF line ends.
  std::string read(const std::string& relative) const;
  // A text file of the site in UTF-8 with LF line ends, read as it is.
  std::string read_utf8(const std::string& relative) const;

  run_result run(const run_options& options = {}) const {
    return run_diarygen(dir_.path(), options);
  }

  // The default config.txt text: every setting, an empty category list.
  static std::string default_config(const std::string& extra_children = "");

 private:
  temp_dir dir_;
};

}  // namespace diarygen::testing

#endif  // DIARYGEN_TESTS_SUPPORT_SITE_FIXTURE_H_
