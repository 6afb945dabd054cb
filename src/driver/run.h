// One run over the site in the current folder: read config.txt, read every entry, write every
// page and the feed, write config.txt back. Reports a run-ending error, with a line that says
// where it lies when the error's own text does not, then waits for a line (as the console's
// policy has it).
#ifndef DIARYGEN_DRIVER_RUN_H_
#define DIARYGEN_DRIVER_RUN_H_

#include "host/console.h"
#include "host/reporter.h"

namespace diarygen {

// The exit status: 0 after a complete run, 1 after a run-ending error or a failed write. Every
// message goes to out, as many as level tells; each run has a context of its own.
int run(console& out, verbosity level = verbosity::all);

}  // namespace diarygen

#endif  // DIARYGEN_DRIVER_RUN_H_
