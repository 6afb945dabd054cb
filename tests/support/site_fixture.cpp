/*
 * Runs a diarygen binary as a child process inside a temporary site folder and collects what it
 * prints and how it ends. run_diarygen makes three pipes and forks; the child side goes to
 * exec_child, which sets up the environment, signals, limits and user before the exec, while the
 * parent feeds the input and polls both output pipes until they end or the time is up. The site
 * class fills its folder with a small default configuration and templates, and its readers and
 * writers convert between the UTF-8 of the tests and the bytes on disk.
 */
#include "site_fixture.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "text/codec.h"
#include "text/file_name.h"
#include "text/utf8.h"

#ifndef DIARYGEN_FAULT_LIBRARY
// The dynamic loader of the child takes this name from LD_PRELOAD. Without a slash in it, the
// loader looks in its library search path.
#define DIARYGEN_FAULT_LIBRARY "libdiarygen_faults.so"
#endif

#ifndef DIARYGEN_BINARY
// The child runs this through execv, which does not search PATH, and only after it has changed
// folder, so a relative path is resolved from the run's folder.
#define DIARYGEN_BINARY "diarygen"
#endif

namespace diarygen::testing {

std::string cp932(const std::string& utf8_text) { return text_to_disk(from_file_name(utf8_text)); }

std::string from_cp932(const std::string& bytes) { return to_utf8(text_from_disk(bytes)); }

// Uses encode_cp932 rather than cp932(), which goes through text_to_disk and would also turn line
// ends into CR LF.
std::string printed_text(const std::string& utf8_name) {
  return kTestsWindowsProgram ? encode_cp932(from_file_name(utf8_name)) : utf8_name;
}

std::string run_result::output_utf8() const { return from_cp932(output); }

namespace {

// Runs in the forked child and never returns, so no test code goes on in a second process. A
// failed set-up step ends in _exit, which skips the exit handlers and buffered output copied from
// the parent. The statuses tell the failures apart: 125 for the user, 126 for the folder, 127 for
// the exec.
[[noreturn]] void exec_child(const std::string& folder, const run_options& options, int in_fd,
                             int out_fd, int err_fd) {
  ::dup2(in_fd, 0);
  ::dup2(out_fd, 1);
  ::dup2(err_fd, 2);
  if (::chdir(folder.c_str()) != 0) ::_exit(126);
  ::setenv("TZ", options.time_zone.c_str(), 1);
  // A locale set in the environment of the tests would otherwise reach the run; LC_ALL and
  // LC_CTYPE both override LANG.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) ::unsetenv(name);
  if (!options.lc_all.empty()) ::setenv("LC_ALL", options.lc_all.c_str(), 1);
  if (!options.lang.empty()) ::setenv("LANG", options.lang.c_str(), 1);
  // Applied after the settings above, so an entry here can replace or unset even TZ or the locale;
  // the fault variables below are set later still.
  for (const auto& [name, value] : options.environment) {
    if (value.empty()) {
      ::unsetenv(name.c_str());
    } else {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  // Ignored signals and the signal mask both survive an exec, so each stop signal needs its
  // default action back and has to be unblocked too.
  sigset_t stops;
  ::sigemptyset(&stops);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    ::signal(signal, SIG_DFL);
    ::sigaddset(&stops, signal);
  }
  ::sigprocmask(SIG_UNBLOCK, &stops, nullptr);
  // SIGXFSZ would end the process at the limit. The ignored state carries over the exec, so a
  // write past the limit fails with EFBIG instead and the program can report it.
  if (options.file_size_limit >= 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = static_cast<rlim_t>(options.file_size_limit);
    struct rlimit r = {limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &r);
  }
  if (!options.fault.empty()) {
    ::setenv("DIARYGEN_FAULT", options.fault.c_str(), 1);
    ::setenv("LD_PRELOAD", DIARYGEN_FAULT_LIBRARY, 1);
    // The sanitizer's runtime need not come first when the faults are preloaded before it.
    const char* asan = ::getenv("ASAN_OPTIONS");
    // Appended to the options already there, so those are kept; with none the text is just
    // ":verify_asan_link_order=0".
    const std::string options_text =
        std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
    ::setenv("ASAN_OPTIONS", options_text.c_str(), 1);
  }
  if (options.memory_limit >= 0) {
    const rlim_t limit = static_cast<rlim_t>(options.memory_limit);
    struct rlimit r = {limit, limit};
    ::setrlimit(RLIMIT_AS, &r);
  }
  // The order matters: dropping the groups and setting the group need root, which setuid gives up,
  // so it comes last. An unknown user also ends in 125.
  if (!options.user.empty()) {
    const struct passwd* pw = ::getpwnam(options.user.c_str());
    if (pw == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(pw->pw_gid) != 0 ||
        ::setuid(pw->pw_uid) != 0) {
      ::_exit(125);
    }
  }
  // The pointers refer to strings owned by options, which stay alive up to the exec. The list has
  // to end in a null pointer.
  std::vector<char*> argv = {const_cast<char*>(DIARYGEN_BINARY)};
  for (const std::string& arg : options.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(DIARYGEN_BINARY, argv.data());
  ::_exit(127);
}

}  // namespace

// Both ends are included, so start 0 and end 2 give three texts; an end before start gives none.
std::vector<std::string> run_times(std::time_t start, std::time_t end, const char* format) {
  std::vector<std::string> times;
  for (std::time_t t = start; t <= end; ++t) {
    // Shifting by nine hours and formatting as UTC gives JST without touching the TZ of the test
    // process: time 0 comes out as 09:00:00 on 1 January 1970.
    const std::time_t in_zone = t + 9 * 3600;
    std::tm fields{};
    ::gmtime_r(&in_zone, &fields);
    char text[64];
    // The length from strftime sizes the string. It is 0 when the text does not fit in the buffer,
    // which gives an empty string.
    times.emplace_back(text, std::strftime(text, sizeof text, format, &fields));
  }
  return times;
}

bool built_with_address_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  // This tells how the test code itself is compiled, so it fits the binary only when both are
  // built with the same flags.
  return true;
#else
  return false;
#endif
}

run_result run_diarygen(const std::string& folder, const run_options& options) {
  // Close-on-exec: the program gets its ends as 0, 1 and 2 only. An end left open in it would be
  // inherited by whatever outlives it (Wine's server, which a run under Wine may start), and the
  // output would not end until that does.
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
      ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    // dup2 gives 0, 1 and 2 without the close-on-exec flag. When errors are not split, nothing
    // keeps the write end of err open past the exec, so the parent sees that stream end early and
    // empty.
    exec_child(folder, options, in[0], out[1], options.split_error_output ? err[1] : out[1]);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The input is small; write it and close, so the program sees the end of input, unless it is
  // to stay open as a pipe from a program that never ends it.
  ::signal(SIGPIPE, SIG_IGN);
  if (!options.input.empty()) {
    [[maybe_unused]] ssize_t ignored = ::write(in[1], options.input.data(), options.input.size());
  }
  if (!options.input_stays_open) ::close(in[1]);

  run_result result;
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::seconds(options.timeout_seconds);
  const auto stop = start + options.stop_after;
  // With no stop signal the run counts as already stopped, so the loop below only watches the
  // deadline.
  bool stopped = options.stop_signal == 0;
  char buffer[65536];
  struct pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&result.output, &result.error_output};
  int open_streams = 2;
  while (open_streams > 0) {
    const auto now = std::chrono::steady_clock::now();
    if (!stopped && now >= stop) {
      ::kill(child, options.stop_signal);
      stopped = true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    // The kill leaves at least one stream open; it is closed after the loop, and waitpid still
    // reaps the child. The marker in the output shows the timeout, with 137 as the usual status.
    if (left.count() <= 0) {
      ::kill(child, SIGKILL);
      result.output += "\n<killed: timeout>";
      break;
    }
    // Up to the stop, rounded up to whole milliseconds.
    const auto wait =
        stopped ? left : std::min(left, std::chrono::ceil<std::chrono::milliseconds>(stop - now));
    // With 1.5 ms left to the stop this waits 2 ms; cut down to 1 ms it would wake too early and
    // then spin on waits of 0. A timeout or an interrupted poll goes round again to check both
    // times.
    if (::poll(p, 2, static_cast<int>(wait.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (p[i].fd < 0 || p[i].revents == 0) continue;
      const ssize_t n = ::read(p[i].fd, buffer, sizeof buffer);
      // A read error counts as the end of the stream, like 0. The descriptor becomes -1 because
      // poll skips negative ones.
      if (n <= 0) {
        ::close(p[i].fd);
        p[i].fd = -1;
        --open_streams;
      } else {
        texts[i]->append(buffer, static_cast<size_t>(n));
      }
    }
  }
  for (const pollfd& stream : p) {
    if (stream.fd >= 0) ::close(stream.fd);
  }
  if (options.input_stays_open) ::close(in[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A death by signal is reported as shells do it: SIGTERM, 15, gives 143, and SIGKILL, 9, gives
  // 137.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

site::site() {
  for (const char* folder : {"src", "out/category", "out/month"}) {
    std::filesystem::create_directories(dir_.file(folder));
  }
  write("config.txt", default_config());
  // The templates are little more than their tags, parted by bars, so that a test can spell out a
  // whole generated page.
  write("entry.html", "<%title>|<%header>|<%entry_body>|<%newer_li>|<%older_li>\n");
  write("archive.html", "<%title>|<%entry>|<%newer_li>|<%older_li>\n");
  write("header.html", "[<%entry_name>]");
  write("rss.rdf", "<rdf><%rdf_li></rdf>\n");
}

void site::write(const std::string& relative, const std::string& utf8_text) const {
  write_bytes(dir_.file(relative), cp932(utf8_text));
}

void site::write_utf8(const std::string& relative, const std::string& utf8_text) const {
  write_bytes(dir_.file(relative), crlf_line_ends(utf8_text));
}

std::string site::read_utf8(const std::string& relative) const {
  std::string text;
  for (const char c : read_bytes(dir_.file(relative))) {
    // Only a CR right before an LF is dropped: "a\r\nb" becomes "a\nb", while a CR elsewhere stays
    // and can be noticed by a test.
    if (c == '\n' && !text.empty() && text.back() == '\r') text.pop_back();
    text += c;
  }
  return text;
}

std::string site::read(const std::string& relative) const {
  return from_cp932(read_bytes(dir_.file(relative)));
}

// extra_children goes in as it is, after the empty category element and before the closing tag, so
// it brings its own tabs and line ends.
std::string site::default_config(const std::string& extra_children) {
  return "<config>\n"
         "\t<in>src</in>\n"
         "\t<out>out</out>\n"
         "\t<index>auto</index>\n"
         "\t<home_addr>http://example.org/</home_addr>\n"
         "\t<site_name>Site</site_name>\n"
         "\t<author>Me</author>\n"
         "\t<rss>index.rdf</rss>\n"
         "\t<newli_size>3</newli_size>\n"
         "\t<category></category>\n" +
         extra_children + "</config>";
}

}  // namespace diarygen::testing
