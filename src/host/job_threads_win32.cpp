#include "host/job_threads.h"

namespace diarygen {

// Jobs run on the calling thread here, where Ctrl-C's handler waits for the file being written:
// threads that each write files would need it to wait for all of them.
unsigned available_processors() { return 1; }

// No workers are ever started.
struct job_threads::workers {};

job_threads::job_threads(unsigned) : count_(1) {}

job_threads::~job_threads() = default;

void run_jobs(std::size_t count, job_threads& threads,
              const std::function<void(std::size_t, const std::atomic<bool>&)>& job,
              const std::function<void()>& beside) {
  run_jobs_in_order(count, threads, job, nullptr, beside);
}

void run_jobs_in_order(std::size_t count, job_threads&,
                       const std::function<void(std::size_t, const std::atomic<bool>&)>& job,
                       const std::function<void(std::size_t)>& ended,
                       const std::function<void()>& beside) {
  const std::atomic<bool> stop(false);
  for (std::size_t i = 0; i < count; ++i) {
    job(i, stop);
    if (ended) ended(i);
  }
  if (beside) beside();
}

// With every job on the calling thread no other thread's heap holds what they freed.
void give_back_freed_memory() {}

}  // namespace diarygen
