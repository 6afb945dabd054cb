// What one run of the build shares: the settings, the category registry, the way to the files
// it writes and the list of those it made, and the reporter its messages go to. The driver makes
// one for each run and passes it to what needs it; nothing of it is global, so two runs in one
// process are as independent as two processes.
#ifndef DIARYGEN_SITE_RUN_CONTEXT_H_
#define DIARYGEN_SITE_RUN_CONTEXT_H_

#include <memory>
#include <utility>
#include <vector>

#include "config/site_settings.h"
#include "entries/category_registry.h"
#include "host/file_access.h"
#include "host/job_threads.h"
#include "host/reporter.h"
#include "site/written_files.h"

namespace diarygen {

struct run_context {
  explicit run_context(reporter& report, file_changes changes = file_changes::made,
                       unsigned threads = 1)
      : files(changes), report(report), threads(threads) {}

  site_settings settings;
  category_registry categories;
  file_access files;      // every page and the feed are written through it
  written_files written;  // every page and the feed this run made (written or found so already)
  reporter& report;
  job_threads threads;  // that read the entries and write the pages
  // What the run has done with but made in bulk (the pages' messages, the headers, the last
  // run's list), let go all at once at its end: on the threads, or with the process.
  std::vector<std::shared_ptr<const void>> done_with;
};

// Moves value into done_with, where it is held to the run's end, and gives it back there.
template <typename T>
T& held_to_end(std::vector<std::shared_ptr<const void>>& done_with, T value) {
  const auto held = std::make_shared<T>(std::move(value));
  done_with.push_back(held);
  return *held;
}

}  // namespace diarygen

#endif  // DIARYGEN_SITE_RUN_CONTEXT_H_
