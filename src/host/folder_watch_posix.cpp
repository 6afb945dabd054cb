#include "host/folder_watch.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/file_name.h"

namespace diarygen::host {

namespace {

constexpr uint32_t kTreeEvents = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                 IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_ONLYDIR;
constexpr uint32_t kFileEvents =
    IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

// What the walk of entries leaves out changes nothing: hidden files and folders, and editors'
// backups and autosaves (a folder named like one is walked, and so watched).
bool left_out_of_walk(const std::string& name, bool folder) {
  const std::wstring wide = from_file_name(name);
  return is_hidden_name(wide) || (!folder && is_editor_leftover(wide));
}

sigset_t interrupt_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);  // a closed terminal ends the server as Ctrl-C does, after a build
  return set;
}

// How often the trees are looked over once the host's limit on watches is reached.
constexpr long kLookMilliseconds = 1000;

timespec monotonic_clock() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

timespec plus_milliseconds(timespec time, long milliseconds) {
  time.tv_sec += milliseconds / 1000;
  time.tv_nsec += (milliseconds % 1000) * 1'000'000;
  if (time.tv_nsec >= 1'000'000'000) {
    time.tv_nsec -= 1'000'000'000;
    ++time.tv_sec;
  }
  return time;
}

// The milliseconds from now to then, 0 when it has passed.
int milliseconds_until(const timespec& then) {
  const timespec now = monotonic_clock();
  const long long left =
      (then.tv_sec - now.tv_sec) * 1000LL + (then.tv_nsec - now.tv_nsec) / 1'000'000;
  return left <= 0 ? 0 : static_cast<int>(left + 1);
}

timespec coarse_clock() {
  timespec now;
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}

bool operator<(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

// A time without a fraction of a second may come from a file system that keeps whole seconds
// and cut a later time down: it counts when its second is that of since.
bool changed_at_or_after(const timespec& changed, const timespec& since) {
  if (changed.tv_nsec == 0) return changed.tv_sec >= since.tv_sec;
  return !(changed < since);
}

// The status of path, of the link itself when it leads nowhere; nothing when it is gone.
bool status_of(const std::string& path, struct stat& info) {
  return ::stat(path.c_str(), &info) == 0 || ::lstat(path.c_str(), &info) == 0;
}

bool changed_below(const std::string& folder, const change_stamp& since) {
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return false;  // no folder (a file, or a link to one): nothing below it
  bool changed = false;
  while (!changed) {
    const dirent* entry = ::readdir(listing);
    if (!entry) break;
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || is_hidden_name(from_file_name(name))) continue;
    const std::string path = folder + "/" + name;
    struct stat info;
    if (!status_of(path, info)) {
      changed = true;
    } else if (!left_out_of_walk(name, S_ISDIR(info.st_mode))) {
      changed = changed_at_or_after(info.st_ctim, since.time) ||
                (S_ISDIR(info.st_mode) && changed_below(path, since));
    }
  }
  ::closedir(listing);
  return changed;
}

}  // namespace

change_stamp next_change_stamp() {
  // The host stamps a change with this clock as it last ticked (or a finer time, never earlier):
  // a change in the tick where the wait began could not be told apart from one before it.
  const timespec began = coarse_clock();
  timespec now = began;
  while (!(began < now)) {
    const timespec pause = {0, 200'000};
    nanosleep(&pause, nullptr);
    now = coarse_clock();
  }
  return {now};
}

bool tree_changed_since(const std::wstring& folder, const change_stamp& since) {
  const std::string root = to_file_name(folder);
  struct stat info;
  if (::stat(root.c_str(), &info) != 0) return false;  // no input folder: nothing to read
  return changed_at_or_after(info.st_ctim, since.time) || changed_below(root, since);
}

folder_watch::folder_watch() {
  const sigset_t set = interrupt_signals();
  const int blocked = pthread_sigmask(SIG_BLOCK, &set, nullptr);
  if (blocked != 0) {
    failed_ = status::open_failure(blocked);
    return;
  }
  signal_fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signal_fd_ < 0) {
    failed_ = status::open_failure(errno);
    return;
  }
  inotify_fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (inotify_fd_ < 0) failed_ = status::open_failure(errno);
}

folder_watch::~folder_watch() {
  if (inotify_fd_ >= 0) ::close(inotify_fd_);
  if (signal_fd_ >= 0) ::close(signal_fd_);
}

bool folder_watch::watch_refused(int wd) {
  if (wd >= 0 || errno != ENOSPC) return false;
  if (!limit_reached_) next_look_ = plus_milliseconds(monotonic_clock(), kLookMilliseconds);
  limit_reached_ = true;
  return true;
}

void folder_watch::watch_tree(const std::wstring& folder) {
  roots_.push_back(folder);
  // Should the limit be reached, the looks over the trees find every change from here on.
  looked_since_ = next_change_stamp();
  add_tree(to_file_name(folder));
}

void folder_watch::add_tree(const std::string& folder) {
  if (limit_reached_) return;  // no watch more can be had: the looks over the trees see it
  const int wd = inotify_add_watch(inotify_fd_, folder.c_str(), kTreeEvents);
  // A folder gone or unreadable by now is seen as the change of its parent.
  if (wd < 0) {
    watch_refused(wd);
    return;
  }
  trees_[wd] = folder;
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    const bool may_be_folder =
        entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK;
    if (name == "." || name == ".." || left_out_of_walk(name, may_be_folder)) continue;
    if (may_be_folder) {
      add_tree(folder + "/" + name);  // IN_ONLYDIR turns down what is no folder
    }
  }
  ::closedir(listing);
}

status folder_watch::watch_files(const std::wstring& folder,
                                 const std::vector<std::wstring>& names) {
  const int wd = inotify_add_watch(inotify_fd_, to_file_name(folder).c_str(), kFileEvents);
  if (watch_refused(wd)) return status();  // every look over the trees sees them too
  if (wd < 0) return status::open_failure(errno);
  for (const std::wstring& name : names) files_[wd].insert(to_file_name(name));
  return status();
}

void folder_watch::clear() {
  for (const auto& [wd, folder] : trees_) inotify_rm_watch(inotify_fd_, wd);
  for (const auto& [wd, names] : files_) inotify_rm_watch(inotify_fd_, wd);
  trees_.clear();
  files_.clear();
  roots_.clear();
  limit_reached_ = false;
}

void folder_watch::look_over_trees(changes& found) {
  const change_stamp now = next_change_stamp();
  for (const std::wstring& root : roots_) {
    if (tree_changed_since(root, looked_since_)) found.tree = true;
  }
  looked_since_ = now;
  found.files = true;
  next_look_ = plus_milliseconds(monotonic_clock(), kLookMilliseconds);
}

status folder_watch::wait(int timeout_ms, changes& found) {
  found = changes();
  const timespec end = plus_milliseconds(monotonic_clock(), timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    int slice = timeout_ms < 0 ? -1 : milliseconds_until(end);
    if (limit_reached_) {
      const int to_look = milliseconds_until(next_look_);
      slice = slice < 0 ? to_look : std::min(slice, to_look);
    }
    pollfd fds[2] = {{signal_fd_, POLLIN, 0}, {inotify_fd_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, slice);
    if (ready < 0 && errno != EINTR) return status::open_failure(errno);
    if (ready > 0) {
      if (fds[0].revents & POLLIN) {
        signalfd_siginfo info;
        while (::read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
          found.interrupted = true;
        }
      }
      if (fds[1].revents & POLLIN) read_events(found);
      return status();
    }
    if (limit_reached_ && milliseconds_until(next_look_) == 0) {
      look_over_trees(found);
      return status();
    }
    if (timeout_ms >= 0 && milliseconds_until(end) == 0) return status();
  }
}

void folder_watch::read_events(changes& found) {
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t size = ::read(inotify_fd_, buffer, sizeof buffer);
    if (size <= 0) return;
    for (ssize_t at = 0; at < size;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += sizeof(inotify_event) + event->len;
      const std::string name = event->len ? event->name : "";
      if (event->mask & IN_Q_OVERFLOW) {
        found.tree = found.files = true;
        continue;
      }
      if (const auto tree = trees_.find(event->wd); tree != trees_.end()) {
        if (event->mask & IN_IGNORED) {
          trees_.erase(tree);
          continue;
        }
        if (left_out_of_walk(name, event->mask & IN_ISDIR)) continue;
        found.tree = true;
        if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
          add_tree(tree->second + "/" + name);
        }
      } else if (const auto folder = files_.find(event->wd); folder != files_.end()) {
        if (folder->second.count(name)) found.files = true;
      }
    }
  }
}

}  // namespace diarygen::host
