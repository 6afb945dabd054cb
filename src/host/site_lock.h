// The lock a run holds on its site for its whole length, so that two runs on one site (two
// terminals, a plain run beside diarygen serve) never write its pages or config.txt at once: a
// second run waits for the first. The lock is taken on the file ".diarygen-lock" of the site
// folder, made for the run and removed at its end (on Windows, when the last run that has it open
// ends); the system lets go of the lock when its process ends, however it ends, so a file that a
// killed run left locks nothing.
#ifndef DIARYGEN_HOST_SITE_LOCK_H_
#define DIARYGEN_HOST_SITE_LOCK_H_

#include <functional>
#include <string>

#include "host/native_file.h"
#include "host/status.h"

namespace diarygen {

// The name of the lock file, in the site folder.
inline const std::wstring kSiteLockName = L".diarygen-lock";

class site_lock {
 public:
  site_lock() = default;
  // Removes the lock file, then lets go of the lock.
  ~site_lock();
  site_lock(const site_lock&) = delete;
  site_lock& operator=(const site_lock&) = delete;

  // Takes the lock of the site in the current folder. When another process holds it, waiting is
  // called once with that process's number (0 when the system does not say), and the lock is
  // then waited for. A site folder where the lock file cannot be made gives the failure, and no
  // lock.
  status take(const std::function<void(long holder)>& waiting);

 private:
  native_file file_ = kNoFile;
};

}  // namespace diarygen

#endif  // DIARYGEN_HOST_SITE_LOCK_H_
