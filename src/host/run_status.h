// Whether the run has met a failure that it reported and went on from (a file that could not be
// written). The driver turns it into a non-zero exit status.
#ifndef DIARYGEN_HOST_RUN_STATUS_H_
#define DIARYGEN_HOST_RUN_STATUS_H_

namespace diarygen {

void mark_run_failed();
bool run_failed();

}  // namespace diarygen

#endif  // DIARYGEN_HOST_RUN_STATUS_H_
