// Runs a piece of code in a child process under a file-size limit, so that writes past it fail
// (SIGXFSZ ignored), and gives what it printed and how it ended.
#ifndef DIARYGEN_TESTS_SUPPORT_FILE_SIZE_LIMIT_H_
#define DIARYGEN_TESTS_SUPPORT_FILE_SIZE_LIMIT_H_

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

namespace diarygen::testing {

struct limited_run {
  std::string printed;  // standard output of the child
  int exit_status;      // what action returned, or -1 when the child did not exit normally
};

// action runs with files limited to limit bytes; its result is the child's exit status.
inline limited_run run_with_file_size_limit(rlim_t limit, const std::function<int()>& action) {
  std::fflush(stdout);
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(out[0]);
    ::dup2(out[1], 1);
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit r = {limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &r);
    const int status = action();
    std::fflush(stdout);
    ::_exit(status);
  }
  ::close(out[1]);
  limited_run result{"", -1};
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    result.printed.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}

}  // namespace diarygen::testing

#endif  // DIARYGEN_TESTS_SUPPORT_FILE_SIZE_LIMIT_H_
