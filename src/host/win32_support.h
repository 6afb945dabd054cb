// What the Windows sources of host/ share: the system's error codes as the reasons a status
// gives, names as the wide file calls take them, and file times.
#ifndef DIARYGEN_HOST_WIN32_SUPPORT_H_
#define DIARYGEN_HOST_WIN32_SUPPORT_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <system_error>

namespace diarygen::win32 {

// The reason of a Windows error code: the errno value of the common ones, so that a run words
// them as on every other system ("No such file or directory"), the system's own text otherwise.
std::error_code reason_of(DWORD error);
// The reason of GetLastError().
inline std::error_code last_reason() { return reason_of(::GetLastError()); }

// The reason of error, met opening or making name: the system says a folder on the way is
// missing also where a file stands in its place, which is "Not a directory" as elsewhere.
std::error_code reason_of(DWORD error, const std::wstring& name);
// The reason of GetLastError(), met on name.
inline std::error_code last_reason(const std::wstring& name) {
  return reason_of(::GetLastError(), name);
}

// True for the codes of a name that does not exist, or of a folder on its way that does not.
bool is_missing(DWORD error);

// name as the wide file calls take it. Most names are given as they are, "/" or "\" between
// their parts; a name the system would read otherwise is made complete and given in the
// "\\?\" form, which the system takes as it is: one of 248 characters or more, complete (past
// the length of a name in the ordinary form), one with a part that is a device name ("CON",
// "nul.txt"), and one with a part ending in "." or " ", which the ordinary form drops.
std::wstring system_path(const std::wstring& name);

// The current folder as the system gives it, without a "\\?\" in front.
std::wstring current_folder();

// A file time (100 ns steps since 1601) in seconds since 1970, rounded down, and back.
std::int64_t unix_seconds(const FILETIME& time);
FILETIME file_time(std::int64_t seconds);

// Closes a handle when it goes out of scope.
class handle {
 public:
  explicit handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~handle() { close(); }
  handle(const handle&) = delete;
  handle& operator=(const handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  // Closes now; false when closing failed (GetLastError() says why).
  bool close() {
    if (!valid()) return true;
    const bool closed = ::CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE h_;
};

}  // namespace diarygen::win32

#endif  // DIARYGEN_HOST_WIN32_SUPPORT_H_
