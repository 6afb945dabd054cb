// Watching the site's files for changes through inotify, and the user's Ctrl-C, which ends the
// watching: both are waited for in one call, so the loop that rebuilds the site on changes
// never stops in the middle of a build. Past the host's limit on watches, the trees are looked
// over every second instead.
#ifndef DIARYGEN_HOST_FOLDER_WATCH_H_
#define DIARYGEN_HOST_FOLDER_WATCH_H_

#include <time.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/status.h"

namespace diarygen::host {

// A moment of the clock the host stamps the status changes of files with, taken so that every
// change made before it bears an earlier time and every change after it this time or a later.
struct change_stamp {
  timespec time;
};
// Waits for the clock's next tick (a few milliseconds at most) and gives it.
change_stamp next_change_stamp();

// True when a folder or file below folder (folder itself included) that the walk of entries
// reads had its status changed at since or later, or went away while looked at: a change made
// while no watch was there to see it. One status look-up per entry.
bool tree_changed_since(const std::wstring& folder, const change_stamp& since);

// Blocks SIGINT, SIGTERM and SIGHUP in the thread that makes it, and so in every thread made
// after it, which then only wait() sees. Make it before any other thread.
class folder_watch {
 public:
  // opened() returns whether the watch could be set up.
  folder_watch();
  ~folder_watch();
  folder_watch(const folder_watch&) = delete;
  folder_watch& operator=(const folder_watch&) = delete;

  // Watches folder and every folder below it, including those made later. Files and folders
  // that the walk of entries leaves out (hidden ones, editors' backups and autosaves) change
  // nothing.
  void watch_tree(const std::wstring& folder);
  // Watches the files named names in folder, through the folder, so that a file replaced by a
  // rename (as editors save) is still seen.
  status watch_files(const std::wstring& folder, const std::vector<std::wstring>& names);
  // Forgets every watch, before the watches of another layout of the site.
  void clear();
  // True when a folder or the files could not be watched, the host's limit on inotify watches
  // being reached: wait() then also looks over the watched trees every second, and reports a
  // change of the watched files each time, for the caller to compare them.
  bool limit_reached() const { return limit_reached_; }

  struct changes {
    bool interrupted = false;  // Ctrl-C, SIGTERM or SIGHUP
    bool tree = false;         // a file or folder below a watched tree
    bool files = false;        // one of the watched files
    bool any() const { return tree || files; }
  };
  // Waits up to timeout_ms (-1: without end); found receives what happened meanwhile, nothing
  // when the time passed quietly.
  status wait(int timeout_ms, changes& found);

  // Whether the watch and the signals could be set up.
  const status& opened() const { return failed_; }

 private:
  void add_tree(const std::string& folder);
  void read_events(changes& found);
  void look_over_trees(changes& found);
  // True when the host turned a watch down for its limit, which is then noted.
  bool watch_refused(int wd);

  status failed_;
  int inotify_fd_ = -1;
  int signal_fd_ = -1;
  bool limit_reached_ = false;
  std::vector<std::wstring> roots_;             // the trees watched
  change_stamp looked_since_{};                 // the changes the next look over the trees finds
  timespec next_look_{};                        // when it is due, by the monotonic clock
  std::map<int, std::string> trees_;            // watch descriptor -> folder below a watched tree
  std::map<int, std::set<std::string>> files_;  // watch descriptor -> the names watched there
};

}  // namespace diarygen::host

#endif  // DIARYGEN_HOST_FOLDER_WATCH_H_
