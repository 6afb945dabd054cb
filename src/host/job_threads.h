// Work spread over threads: a run reads its entries and writes its pages in jobs that depend on
// nothing but what was made before them, which threads take in turn. SIGINT, SIGTERM and SIGHUP
// are held in every thread meanwhile and read by the calling thread alone, so that a signal
// never ends the process while a thread is half way through a file.
#ifndef DIARYGEN_HOST_JOB_THREADS_H_
#define DIARYGEN_HOST_JOB_THREADS_H_

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace diarygen {

// How many processors this process may run on (at least 1).
unsigned available_processors();

// The worker threads of one run, started by its first jobs and kept to its end: a run hands out
// jobs in a dozen phases, and starting and ending every thread for each of them cost more than
// the shorter phases' work. The calling thread takes jobs beside count() - 1 workers, so that no
// more threads want a processor than there are. With one thread, every job runs on the calling
// thread.
class job_threads {
 public:
  explicit job_threads(unsigned threads);
  ~job_threads();
  job_threads(const job_threads&) = delete;
  job_threads& operator=(const job_threads&) = delete;

  unsigned count() const { return count_; }

 private:
  friend void run_jobs_in_order(std::size_t, job_threads&,
                                const std::function<void(std::size_t, const std::atomic<bool>&)>&,
                                const std::function<void(std::size_t)>&,
                                const std::function<void()>&);
  struct workers;
  unsigned count_;
  std::unique_ptr<workers> workers_;  // none until jobs first run on more than one thread
};

// Runs job(0, stop) to job(count - 1, stop), each once, on up to threads.count() threads, and
// returns when every one is done. With one thread they run on the calling thread in order, and a
// signal acts as it would anywhere else. With more, a signal of the three that the calling thread
// neither blocks nor ignores sets stop: no job begins after it, a job under way sees it between
// two files and returns (one on the calling thread ends first), and once every thread has stopped
// the process ends as the signal's action has it, as a run on one thread ends between two files. A
// job must not throw. Jobs run by one call at a time: the threads are those of one run. beside,
// when given, is called on the calling thread while the jobs run (after them, with one thread):
// work that needs nothing they make, which would otherwise wait for them. What it throws is thrown
// again once every job has ended.
void run_jobs(std::size_t count, job_threads& threads,
              const std::function<void(std::size_t, const std::atomic<bool>&)>& job,
              const std::function<void()>& beside = nullptr);

// Items 0 to count - 1 handed out in jobs of per_job items each, the last job taking what is left.
struct item_jobs {
  std::size_t count;
  std::size_t per_job;
  std::size_t jobs() const { return (count + per_job - 1) / per_job; }
  std::size_t first(std::size_t job) const { return job * per_job; }
  std::size_t end(std::size_t job) const { return std::min(count, (job + 1) * per_job); }
};

// run_jobs, and ended(i) called on the calling thread for each job in turn, as soon as job i and
// every job before it have ended, while later jobs may still run: work on what the jobs made, in
// their order, beside them. ended must not throw. After a signal that stops the jobs, it is not
// called for the jobs that ended.
void run_jobs_in_order(std::size_t count, job_threads& threads,
                       const std::function<void(std::size_t, const std::atomic<bool>&)>& job,
                       const std::function<void(std::size_t)>& ended,
                       const std::function<void()>& beside = nullptr);

// run_jobs for jobs that may throw (memory exhausted): a job that throws ends there, the others
// run on, and once every job has ended what the lowest-numbered one threw is thrown again here,
// as a run on one thread would throw it, before what beside threw.
inline void run_throwing_jobs(std::size_t count, job_threads& threads,
                              const std::function<void(std::size_t, const std::atomic<bool>&)>& job,
                              const std::function<void()>& beside = nullptr) {
  std::vector<std::exception_ptr> errors(count);
  std::exception_ptr beside_error;
  run_jobs(
      count, threads,
      [&](std::size_t i, const std::atomic<bool>& stop) {
        try {
          job(i, stop);
        } catch (...) {
          errors[i] = std::current_exception();
        }
      },
      [&] {
        if (!beside) return;
        try {
          beside();
        } catch (...) {
          beside_error = std::current_exception();
        }
      });
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
  if (beside_error) std::rethrow_exception(beside_error);
}

// Destroys the items on up to threads threads and leaves items empty: what many threads made
// is freed faster by them than by one thread, for which each block from another thread's heap
// means taking that heap's lock and memory not in its cache.
template <typename T>
void release_on_threads(std::vector<T>& items, job_threads& threads) {
  const item_jobs split{items.size(), 256};
  run_jobs(split.jobs(), threads, [&items, split](std::size_t job, const std::atomic<bool>&) {
    // Moved out and destroyed: assigning an empty item could keep its memory.
    for (std::size_t i = split.first(job); i < split.end(job); ++i) {
      const T freed = std::move(items[i]);
    }
  });
  std::vector<T>().swap(items);
}

// Gives the system back what earlier jobs freed and their threads' heaps kept: a thread's heap
// seldom serves another thread's jobs, so work that goes on to hold much memory would otherwise
// hold it beside every heap's leftovers.
void give_back_freed_memory();

}  // namespace diarygen

#endif  // DIARYGEN_HOST_JOB_THREADS_H_
