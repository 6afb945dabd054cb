// Helpers shared by the fuzz targets: input bytes as wide text, and property checks that end
// the run with a message, which libFuzzer reports as a crash with the input that caused it.
#ifndef DIARYGEN_FUZZ_FUZZ_SUPPORT_H_
#define DIARYGEN_FUZZ_FUZZ_SUPPORT_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "text/file_name.h"

namespace diarygen::fuzzing {

// Bytes read as UTF-8 the way file names are: every code point, and a byte that is no part of
// valid UTF-8 as U+DC80 to U+DCFF, so any byte sequence gives a text.
inline std::wstring wide_text(const std::string& bytes) { return from_file_name(bytes); }

inline std::wstring wide_text(const std::uint8_t* data, std::size_t size) {
  return wide_text(std::string(reinterpret_cast<const char*>(data), size));
}

[[noreturn]] inline void property_violated(const char* what, const char* file, int line) {
  std::fprintf(stderr, "property violated at %s:%d: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace diarygen::fuzzing

// Aborts with the failed condition when it does not hold (NDEBUG does not turn it off).
#define FUZZ_REQUIRE(condition)                                                               \
  do {                                                                                        \
    if (!(condition)) ::diarygen::fuzzing::property_violated(#condition, __FILE__, __LINE__); \
  } while (false)

#endif  // DIARYGEN_FUZZ_FUZZ_SUPPORT_H_
