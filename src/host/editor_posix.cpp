#include "host/editor.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "text/file_name.h"

extern char** environ;

namespace diarygen {

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// While the editor runs, Ctrl-C and Ctrl-\ reach it and this process alike, as both are in the
// terminal's foreground; this one ignores them, as system() does, so that the editor alone
// decides what they do and its end is still waited for.
class terminal_stops_ignored {
 public:
  terminal_stops_ignored() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &interrupt_);
    ::sigaction(SIGQUIT, &ignore, &quit_);
  }
  ~terminal_stops_ignored() {
    ::sigaction(SIGINT, &interrupt_, nullptr);
    ::sigaction(SIGQUIT, &quit_, nullptr);
  }
  terminal_stops_ignored(const terminal_stops_ignored&) = delete;
  terminal_stops_ignored& operator=(const terminal_stops_ignored&) = delete;

 private:
  struct sigaction interrupt_;
  struct sigaction quit_;
};

}  // namespace

std::string chosen_editor() {
  for (const char* name : {"VISUAL", "EDITOR"}) {
    const std::string editor = variable(name);
    if (!editor.empty()) return editor;
  }
  return kDefaultEditor;
}

status run_editor(const std::string& editor, const std::wstring& file_name, int& exit_status) {
  // The command goes to the shell as the variable's text, and the file name as its argument,
  // never inside the command, so that no character of it is read by the shell.
  const std::string command = editor + " \"$@\"";
  const std::string name = to_file_name(file_name);
  std::vector<char*> argv = {const_cast<char*>("sh"),
                             const_cast<char*>("-c"),
                             const_cast<char*>(command.c_str()),
                             const_cast<char*>(editor.c_str()),
                             const_cast<char*>(name.c_str()),
                             nullptr};
  // The editor starts with the signals at their defaults and none blocked, whatever this
  // process holds.
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  sigset_t none;
  sigset_t stops;
  ::sigemptyset(&none);
  ::sigemptyset(&stops);
  for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) ::sigaddset(&stops, signal);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &stops);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::fflush(stdout);
  terminal_stops_ignored ignored;
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, "/bin/sh", nullptr, &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return status::open_failure(spawned);
  int wait_status = 0;
  while (::waitpid(child, &wait_status, 0) < 0) {
    if (errno != EINTR) return status::open_failure(errno);
  }
  exit_status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return status();
}

}  // namespace diarygen
