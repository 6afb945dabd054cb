#include "host/job_threads.h"

#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "text/plain_paths.h"

namespace diarygen {

unsigned available_processors() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The stop signals that end the run where they come: those the caller neither blocks (as diarygen
// serve does, reading them itself) nor ignores.
sigset_t signals_to_read(const sigset_t& blocked) {
  sigset_t read;
  ::sigemptyset(&read);
  for (const int signal : kStopSignals) {
    struct sigaction action;
    if (::sigismember(&blocked, signal) == 1) continue;
    if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    ::sigaddset(&read, signal);
  }
  return read;
}

// What ended a wait of the calling thread.
struct wake {
  int signal = 0;         // the number of the signal that came, or 0
  bool progress = false;  // a job ended, and others may run on
};

// Waits until done_fd is signalled (the jobs are done), one of the signals of signal_fd
// comes, or progress_fd is signalled; a descriptor of -1 is not waited on.
wake wait_for_end_signal_or_progress(int done_fd, int signal_fd, int progress_fd) {
  pollfd watched[3] = {{done_fd, POLLIN, 0}, {signal_fd, POLLIN, 0}, {progress_fd, POLLIN, 0}};
  for (;;) {
    if (::poll(watched, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    if ((watched[1].revents & POLLIN) != 0) {
      signalfd_siginfo info;
      if (::read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        return {static_cast<int>(info.ssi_signo), false};
      }
    }
    if ((watched[0].revents & POLLIN) != 0) return {};
    if ((watched[2].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t read = ::read(progress_fd, &count, sizeof count);
      return {0, true};
    }
  }
}

// The number of a signal of signal_fd that has come, or 0; never waits.
int signal_come(int signal_fd) {
  pollfd watched = {signal_fd, POLLIN, 0};
  if (signal_fd < 0 || ::poll(&watched, 1, 0) != 1 || (watched.revents & POLLIN) == 0) return 0;
  signalfd_siginfo info;
  if (::read(signal_fd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return 0;
  return static_cast<int>(info.ssi_signo);
}

// Threads that allocate at once wait on one another for the address space's lock whenever the
// allocator maps, grows or gives back memory (and at each first touch of a page it took): with
// its heaps grown in large steps and large blocks kept rather than mapped and unmapped one at a
// time, they seldom do. Set once, before the first threads start.
void grow_memory_in_large_steps() {
  static const bool set = [] {
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TOP_PAD, 64 << 20);
    return true;
  }();
  static_cast<void>(set);
}

// The jobs of one call, as the workers find them.
struct batch {
  std::size_t count;
  const std::function<void(std::size_t, const std::atomic<bool>&)>* job;
  std::atomic<bool>* finished;  // each job's mark once it has ended, or none
};

}  // namespace

struct job_threads::workers {
  workers()
      : done_fd(::eventfd(0, EFD_CLOEXEC)), progress_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~workers() {
    ::close(done_fd);
    ::close(progress_fd);
  }

  // A call seats as many workers as it takes, and ends only once every one of them has left, so
  // a seat is never taken at a call gone.
  std::mutex lock;
  std::condition_variable called;
  const batch* jobs = nullptr;  // the latest call's jobs; none when the workers end (under lock)
  std::uint64_t calls = 0;      // the calls so far (under lock)
  unsigned seats = 0;           // how many more workers the latest call takes (under lock)
  std::atomic<std::size_t> next{0};
  std::atomic<unsigned> running{0};  // the workers seated that have not yet left
  std::atomic<bool> stop{false};
  const int done_fd;      // signalled once the last worker seated has left
  const int progress_fd;  // signalled as each marked job ends
  std::vector<std::thread> threads;

  // Takes the jobs of each call it is seated at, until it is seated at none.
  void work() {
    const std::uint64_t one = 1;
    std::uint64_t seen = 0;  // the calls this worker has been seated at or missed
    for (;;) {
      const batch* taken = nullptr;
      {
        std::unique_lock<std::mutex> held(lock);
        called.wait(held, [&] { return calls != seen && seats > 0; });
        seen = calls;
        --seats;
        taken = jobs;
      }
      if (taken == nullptr) return;
      for (std::size_t i = next++; i < taken->count && !stop; i = next++) {
        (*taken->job)(i, stop);
        if (taken->finished) {
          taken->finished[i].store(true, std::memory_order_release);
          [[maybe_unused]] const ssize_t written = ::write(progress_fd, &one, sizeof one);
        }
      }
      // The last to leave tells the caller, which may then hand out the next call's jobs.
      if (running.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        [[maybe_unused]] const ssize_t written = ::write(done_fd, &one, sizeof one);
      }
    }
  }

  // Seats count workers at jobs.
  void seat(const batch* at, unsigned count) {
    {
      const std::lock_guard<std::mutex> held(lock);
      jobs = at;
      ++calls;
      seats = count;
    }
    called.notify_all();
  }

  // Starts count workers, which hold the signals the calling thread holds; none when the system
  // gives no more threads or descriptors, and the jobs then run on the calling thread.
  static std::unique_ptr<workers> start(unsigned count) {
    auto made = std::make_unique<workers>();
    if (made->done_fd < 0 || made->progress_fd < 0) return nullptr;
    try {
      made->threads.reserve(count);
      for (unsigned t = 0; t < count; ++t) {
        workers& started = *made;
        made->threads.emplace_back([&started] { started.work(); });
      }
    } catch (const std::system_error&) {
      made->end();
      return nullptr;
    }
    return made;
  }

  // Ends every worker started.
  void end() {
    seat(nullptr, static_cast<unsigned>(threads.size()));
    for (std::thread& thread : threads) thread.join();
  }

  // Once every worker seated has left: what their jobs did is seen by the caller, and the
  // descriptors are clear for the next call.
  void take_leaving() {
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t read = ::read(done_fd, &count, sizeof count);
    read = ::read(progress_fd, &count, sizeof count);
    static_cast<void>(running.load(std::memory_order_acquire));
  }
};

job_threads::job_threads(unsigned threads) : count_(std::max(1u, threads)) {}

job_threads::~job_threads() {
  if (workers_) workers_->end();
}

void run_jobs(std::size_t count, job_threads& threads,
              const std::function<void(std::size_t, const std::atomic<bool>&)>& job,
              const std::function<void()>& beside) {
  run_jobs_in_order(count, threads, job, nullptr, beside);
}

void run_jobs_in_order(std::size_t count, job_threads& threads,
                       const std::function<void(std::size_t, const std::atomic<bool>&)>& job,
                       const std::function<void(std::size_t)>& ended,
                       const std::function<void()>& beside) {
  const auto run_here = [&] {
    const std::atomic<bool> stop{false};
    for (std::size_t i = 0; i < count; ++i) {
      job(i, stop);
      if (ended) ended(i);
    }
    if (beside) beside();
  };
  const auto seated = static_cast<unsigned>(std::min<std::size_t>(threads.count(), count));
  if (kPlainPaths || seated <= 1) return run_here();
  sigset_t held;
  ::sigemptyset(&held);
  for (const int signal : kStopSignals) ::sigaddset(&held, signal);
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &held, &before);
  if (!threads.workers_) {
    grow_memory_in_large_steps();
    // Started with the stop signals blocked, so that they hold them too. The calling thread
    // takes jobs beside them.
    threads.workers_ = job_threads::workers::start(threads.count() - 1);
    if (!threads.workers_) threads.count_ = 1;
  }
  if (!threads.workers_) {
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return run_here();
  }
  job_threads::workers& workers = *threads.workers_;
  sigset_t read = signals_to_read(before);
  const int signal_fd = ::sigisemptyset(&read) ? -1 : ::signalfd(-1, &read, SFD_CLOEXEC);
  // Each job that ends marks itself and wakes the calling thread, which tells of the ended jobs
  // in their order.
  const std::unique_ptr<std::atomic<bool>[]> finished(ended ? new std::atomic<bool>[count]()
                                                            : nullptr);
  const batch jobs{count, &job, finished.get()};
  workers.next = 0;
  workers.stop = false;
  workers.running = seated - 1;
  workers.seat(&jobs, seated - 1);
  std::exception_ptr beside_error;
  if (beside) {
    try {
      beside();
    } catch (...) {
      beside_error = std::current_exception();
    }
  }

  std::size_t told = 0;  // the jobs told of so far
  const auto tell_of_ended = [&] {
    while (told < count && finished[told].load(std::memory_order_acquire)) ended(told++);
  };
  // The calling thread takes jobs too, and between two tells of those ended and looks for a
  // signal; once none is left, it waits for the workers.
  wake woken;
  for (std::size_t i = workers.next++; i < count && woken.signal == 0; i = workers.next++) {
    job(i, workers.stop);
    if (ended) {
      finished[i].store(true, std::memory_order_release);
      tell_of_ended();
    }
    woken.signal = signal_come(signal_fd);
  }
  while (woken.signal == 0) {
    woken = wait_for_end_signal_or_progress(workers.done_fd, signal_fd,
                                            ended ? workers.progress_fd : -1);
    if (!woken.progress) break;
    tell_of_ended();
  }
  if (woken.signal != 0) {
    workers.stop = true;
    wait_for_end_signal_or_progress(workers.done_fd, -1, -1);
  }
  workers.take_leaving();
  if (ended && woken.signal == 0) tell_of_ended();
  if (signal_fd >= 0) ::close(signal_fd);
  // The signal read is sent again and meets its action when the mask is put back: by default it
  // ends the process, every file whole.
  if (woken.signal != 0) ::pthread_kill(::pthread_self(), woken.signal);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (beside_error) std::rethrow_exception(beside_error);
}

void give_back_freed_memory() { ::malloc_trim(0); }

}  // namespace diarygen
