// A failure of the host that ends the run, worded as std::filesystem words its errors: the
// operation, the system's reason and the path ("filesystem error: cannot get the last write
// time: No such file or directory [/site/in/a.txt]").
#ifndef DIARYGEN_FS_HOST_FAILURE_H_
#define DIARYGEN_FS_HOST_FAILURE_H_

#include <string>

#include "host/status.h"

namespace diarygen::fs {

// Throws run_error for failed, an operation on p.
[[noreturn]] void throw_host_failure(const char* operation, const std::wstring& p,
                                     const status& failed);

// Throws run_error for failed unless it is ok.
inline void require_ok(const status& s, const char* operation, const std::wstring& p) {
  if (!s.ok()) throw_host_failure(operation, p, s);
}

}  // namespace diarygen::fs

#endif  // DIARYGEN_FS_HOST_FAILURE_H_
