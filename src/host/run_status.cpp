/*
 * Holds one flag for the whole process; once set, it stays set.
 */
#include "host/run_status.h"

namespace diarygen {

namespace {
bool failed = false;
}

void mark_run_failed() { failed = true; }
bool run_failed() { return failed; }

}  // namespace diarygen
