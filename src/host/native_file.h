// An open file as the system's own calls take it: a descriptor on POSIX, a handle on Windows.
#ifndef DIARYGEN_HOST_NATIVE_FILE_H_
#define DIARYGEN_HOST_NATIVE_FILE_H_

namespace diarygen {

#ifdef _WIN32
using native_file = void*;  // HANDLE, without the system's header
inline constexpr native_file kNoFile = nullptr;
#else
using native_file = int;
inline constexpr native_file kNoFile = -1;
#endif

}  // namespace diarygen

#endif  // DIARYGEN_HOST_NATIVE_FILE_H_
