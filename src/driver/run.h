// One run over the site in the current folder: read config.txt, read every entry, write every
// page and the feed, write config.txt back. Reports a run-ending error, with a line that says
// where it lies when the error's own text does not, then waits for a line (as the console's
// policy has it).
#ifndef DIARYGEN_DRIVER_RUN_H_
#define DIARYGEN_DRIVER_RUN_H_

#include <optional>
#include <string>

#include "host/console.h"
#include "host/reporter.h"
#include "server/site_server.h"

namespace diarygen {

// The exit status: 0 after a complete run, 1 after a run-ending error or a failed write. Every
// message goes to out, as many as level tells; each run has a context of its own.
int run(console& out, verbosity level = verbosity::all);

// What one run did, for a server that builds many times in one process.
struct run_outcome {
  int exit_status = 0;
  std::optional<site_layout> layout;  // once config.txt gave the folders and home_addr
  bool config_written = false;        // the category numbers saved changed config.txt
  std::string error;  // the failures and the run-ending error as printed, in UTF-8; empty after
                      // a success
};
run_outcome run_site(console& out, verbosity level);

}  // namespace diarygen

#endif  // DIARYGEN_DRIVER_RUN_H_
