// One run over the site in the current folder: read config.txt, read every entry, write every
// page and the feed, write config.txt back. Every failure, and the error that ends the run, is
// reported as it happens, then the run waits for a line (as the console's policy has it).
#ifndef DIARYGEN_DRIVER_RUN_H_
#define DIARYGEN_DRIVER_RUN_H_

#include "host/console.h"
#include "host/file_replace.h"
#include "host/reporter.h"
#include "site/run_outcome.h"

namespace diarygen {

// Every message goes to out, as many as level asks for; each run has a context of its own, so a
// server can run many times in one process. The exit status is 1 when the outcome failed. A dry
// run (changes) reads everything and tells every file it would write, skip and remove, and
// changes nothing but for its lock file. The entries are read and the pages written on up to
// threads threads, each file as one thread writes it and every message in the order one thread
// prints it.
// What a run does with the entries it held at its end.
enum class run_memory {
  freed,
  // Left in the outcome: a process that ends with the run need not free them one by one, which
  // took longer than writing their pages.
  left,
};

run_outcome run_site(console& out, verbosity level = verbosity::all,
                     file_changes changes = file_changes::made, unsigned threads = 1,
                     run_memory memory = run_memory::freed);

}  // namespace diarygen

#endif  // DIARYGEN_DRIVER_RUN_H_
