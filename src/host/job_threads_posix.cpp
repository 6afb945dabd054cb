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

// Waits until done is signalled or one of the signals of signal_fd comes; the signal's number,
// or 0.
int wait_for_end_or_signal(int done_fd, int signal_fd) {
  pollfd watched[2] = {{done_fd, POLLIN, 0}, {signal_fd, POLLIN, 0}};
  const nfds_t count = signal_fd >= 0 ? 2 : 1;
  for (;;) {
    if (::poll(watched, count, -1) < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (count == 2 && (watched[1].revents & POLLIN) != 0) {
      signalfd_siginfo info;
      if (::read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        return static_cast<int>(info.ssi_signo);
      }
    }
    if ((watched[0].revents & POLLIN) != 0) return 0;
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
  std::atomic<bool> stop{false};
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, count));
  if (kPlainPaths || threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) job(i, stop);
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

  std::atomic<std::size_t> next{0};
  std::atomic<unsigned> running{threads};
  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < count && !stop; i = next++) job(i, stop);
      if (--running == 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(done_fd, &one, sizeof one);
      }
    });
  }
  const int signal = wait_for_end_or_signal(done_fd, signal_fd);
  if (signal != 0) stop = true;
  for (std::thread& worker : workers) worker.join();
  if (signal_fd >= 0) ::close(signal_fd);
  ::close(done_fd);
  // The signal read is sent again and meets its action when the mask is put back: by default it
  // ends the process, every file whole.
  if (signal != 0) ::pthread_kill(::pthread_self(), signal);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void give_back_freed_memory() { ::malloc_trim(0); }

}  // namespace diarygen
