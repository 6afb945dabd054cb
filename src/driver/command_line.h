// The command line: which site folder to build, whether to wait for Enter, how much to print;
// or a new site or a new entry to make; or a help, a version or a usage error instead.
#ifndef DIARYGEN_DRIVER_COMMAND_LINE_H_
#define DIARYGEN_DRIVER_COMMAND_LINE_H_

#include <optional>
#include <string>

#include "driver/init_site.h"
#include "driver/new_entry.h"
#include "server/serve.h"

namespace diarygen {

// The exit statuses, as --help, the manual and the README give them.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;  // the run failed, or a file could not be read or written
constexpr int kExitUsage = 2;    // an unknown option or an argument the command line does not take

struct run_options {
  std::string site_folder;             // the folder to run in; empty for the current folder
  bool no_wait = false;                // never wait for Enter, even on a terminal
  bool quiet = false;                  // print only failures, errors and "done"
  bool dry_run = false;                // print what a run would write and remove; change nothing
  unsigned threads = 0;                // that read and write; 0: one for each processor
  std::optional<serve_options> serve;  // diarygen serve: build, serve, rebuild on changes
  std::optional<init_options> init;    // diarygen init: make a new site instead of a run
  std::optional<new_entry_options> new_entry;  // diarygen new: write a new entry instead
};

// What a command line asks for: a run, or the text to print on standard output (help, version)
// or standard error (a usage error) and the status to exit with, before anything is read.
struct command_line {
  std::optional<run_options> run;
  std::string output;
  std::string error_output;
  int exit_status = kExitSuccess;
};

command_line read_command_line(int argc, const char* const* argv);

}  // namespace diarygen

#endif  // DIARYGEN_DRIVER_COMMAND_LINE_H_
