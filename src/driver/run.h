// One run over the site in the current folder: read config.txt, read every entry, write every
// page and the feed, write config.txt back. Reports a run-ending error, then waits for a line.
#ifndef DIARYGEN_DRIVER_RUN_H_
#define DIARYGEN_DRIVER_RUN_H_

#include "host/console.h"

namespace diarygen {

// The exit status: 0 after a complete run, 1 after a run-ending error or a failed write. Every
// message goes to out; each run has a context of its own.
int run(console& out);

}  // namespace diarygen

#endif  // DIARYGEN_DRIVER_RUN_H_
