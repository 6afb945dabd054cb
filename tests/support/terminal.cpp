/*
 * Starts the program in a child process on a pseudo-terminal and talks to it through the master
 * side. What it prints gathers in output_ through read_some, which both waiting loops call, so
 * text read while waiting for the end can still be searched later. Once ends_within has collected
 * the child, ended_ and status_ hold the result for exit_status and the destructor.
 */
#include "terminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#ifndef DIARYGEN_BINARY
#define DIARYGEN_BINARY "diarygen"
#endif

namespace diarygen::testing {

namespace {

using clock = std::chrono::steady_clock;

// Never negative, since poll would take a negative timeout as no limit; under one millisecond left
// counts as 0, so as passed.
int milliseconds_until(clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

terminal_run::terminal_run(const std::string& folder, const std::vector<std::string>& args) {
  child_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
  if (child_ < 0) throw std::runtime_error("forkpty failed");
  if (child_ == 0) {
    // _exit leaves the forked copy of the test program without running its exit handlers or
    // flushing its inherited buffers.
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    ::setenv("TZ", "JST-9", 1);
    std::vector<char*> argv = {const_cast<char*>(DIARYGEN_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(DIARYGEN_BINARY, argv.data());
    ::_exit(127);
  }
}

terminal_run::~terminal_run() {
  // A child already waited for has given up its process id, which the system may reuse, so no
  // signal goes to it.
  if (!ended_) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  ::close(master_);
}

int terminal_run::read_some(int milliseconds) {
  struct pollfd p = {master_, POLLIN, 0};
  if (::poll(&p, 1, milliseconds) <= 0) return 0;
  char buffer[4096];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  // The terminal reports an error once the program's side is closed.
  if (n <= 0) return -1;
  output_.append(buffer, static_cast<size_t>(n));
  return static_cast<int>(n);
}

bool terminal_run::read_until(const std::string& text, int seconds) {
  const clock::time_point deadline = clock::now() + std::chrono::seconds(seconds);
  while (output_.find(text) == std::string::npos) {
    const int left = milliseconds_until(deadline);
    if (left == 0 || read_some(left) < 0) return false;
  }
  return true;
}

bool terminal_run::ends_within(int seconds) {
  const clock::time_point deadline = clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int status = 0;
    if (::waitpid(child_, &status, WNOHANG) == child_) {
      ended_ = true;
      // A signal's end becomes 128 plus its number: SIGKILL, 9, gives 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      // Output may still be waiting in the terminal after the exit.
      while (read_some(0) > 0) {
      }
      return true;
    }
    const int left = milliseconds_until(deadline);
    if (left == 0) return false;
    // Reading keeps the program from blocking on a full terminal; a closed one leaves a wait.
    if (read_some(left < 50 ? left : 50) < 0) ::usleep(10000);
  }
}

void terminal_run::type_line(const std::string& line) {
  const std::string typed = line + "\n";
  if (::write(master_, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
    throw std::runtime_error("typing failed");
  }
}

int terminal_run::exit_status() {
  if (!ended_ && !ends_within(60)) throw std::runtime_error("the program did not end");
  return status_;
}

}  // namespace diarygen::testing
