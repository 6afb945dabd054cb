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
#include <cstdint>
#include <memory>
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

// Waits until done_fd is signalled (every worker has ended), one of the signals of signal_fd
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

}  // namespace

void run_jobs(std::size_t count, unsigned threads,
              const std::function<void(std::size_t, const std::atomic<bool>&)>& job) {
  run_jobs_in_order(count, threads, job, nullptr);
}

void run_jobs_in_order(std::size_t count, unsigned threads,
                       const std::function<void(std::size_t, const std::atomic<bool>&)>& job,
                       const std::function<void(std::size_t)>& ended) {
  std::atomic<bool> stop{false};
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, count));
  if (kPlainPaths || threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      job(i, stop);
      if (ended) ended(i);
    }
    return;
  }
  grow_memory_in_large_steps();
  // The workers are made with the stop signals blocked, so that they hold them too.
  sigset_t held;
  ::sigemptyset(&held);
  for (const int signal : kStopSignals) ::sigaddset(&held, signal);
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &held, &before);
  sigset_t read = signals_to_read(before);
  const int signal_fd = ::sigisemptyset(&read) ? -1 : ::signalfd(-1, &read, SFD_CLOEXEC);
  const int done_fd = ::eventfd(0, EFD_CLOEXEC);
  // Each job that ends marks itself and wakes the calling thread, which tells of the ended jobs
  // in their order.
  const int progress_fd = ended ? ::eventfd(0, EFD_CLOEXEC) : -1;
  const std::unique_ptr<std::atomic<bool>[]> finished(ended ? new std::atomic<bool>[count]()
                                                            : nullptr);

  std::atomic<std::size_t> next{0};
  std::atomic<unsigned> running{threads};
  std::vector<std::thread> workers;
  workers.reserve(threads);
  const std::uint64_t one = 1;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < count && !stop; i = next++) {
        job(i, stop);
        if (ended) {
          finished[i].store(true, std::memory_order_release);
          [[maybe_unused]] const ssize_t written = ::write(progress_fd, &one, sizeof one);
        }
      }
      if (--running == 0) {
        [[maybe_unused]] const ssize_t written = ::write(done_fd, &one, sizeof one);
      }
    });
  }
  std::size_t told = 0;  // the jobs told of so far
  const auto tell_of_ended = [&] {
    while (told < count && finished[told].load(std::memory_order_acquire)) ended(told++);
  };
  wake woken;
  for (;;) {
    woken = wait_for_end_signal_or_progress(done_fd, signal_fd, progress_fd);
    if (!woken.progress) break;
    tell_of_ended();
  }
  if (woken.signal != 0) stop = true;
  for (std::thread& worker : workers) worker.join();
  if (ended && woken.signal == 0) tell_of_ended();
  if (signal_fd >= 0) ::close(signal_fd);
  ::close(done_fd);
  if (progress_fd >= 0) ::close(progress_fd);
  // The signal read is sent again and meets its action when the mask is put back: by default it
  // ends the process, every file whole.
  if (woken.signal != 0) ::pthread_kill(::pthread_self(), woken.signal);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void give_back_freed_memory() { ::malloc_trim(0); }

}  // namespace diarygen
