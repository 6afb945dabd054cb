#include "host/site_lock.h"

#include <windows.h>

#include <string>

#include "host/win32_support.h"

namespace diarygen {

// The lock file is opened to be removed when its last handle is closed, by this run's end or by
// the system at a killed run's: every run that has it open, waiting or holding the lock, shares
// the one file, and a run after them all makes a new one.
site_lock::~site_lock() {
  if (file_ == kNoFile) return;
  ::CloseHandle(static_cast<HANDLE>(file_));
}

status site_lock::take(const std::function<void(long holder)>& waiting) {
  const HANDLE file =
      ::CreateFileW(kSiteLockName.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return status::open_failure(win32::last_reason());
  OVERLAPPED whole = {};
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                    MAXDWORD, &whole)) {
    // Windows does not say which process holds a lock.
    waiting(0);
    whole = {};
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
      const status failed = status::open_failure(win32::last_reason());
      ::CloseHandle(file);
      return failed;
    }
  }
  file_ = file;
  return status();
}

}  // namespace diarygen
