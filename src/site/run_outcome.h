// What one run did, for the exit status and for a server that builds many times in one process.
#ifndef DIARYGEN_SITE_RUN_OUTCOME_H_
#define DIARYGEN_SITE_RUN_OUTCOME_H_

#include <memory>
#include <optional>
#include <string>

#include "site/site_layout.h"

namespace diarygen {

struct run_outcome {
  std::optional<site_layout> layout;  // once config.txt gave the folders and home_addr
  bool config_written = false;        // the category numbers saved changed config.txt
  bool config_edit_kept = false;      // config.txt changed while the run went on: a build of the
                                      // pages from what it holds now is due
  std::string failures;  // every failure reported and the error that ended the run, in UTF-8,
                         // one line each as printed; empty after a complete run
  std::shared_ptr<const void> left;  // what the run held, when it was left to the caller

  bool failed() const { return !failures.empty(); }
};

}  // namespace diarygen

#endif  // DIARYGEN_SITE_RUN_OUTCOME_H_
