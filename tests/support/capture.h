// What an action printed on standard output, for unit tests of code that writes to the console.
#ifndef DIARYGEN_TESTS_SUPPORT_CAPTURE_H_
#define DIARYGEN_TESTS_SUPPORT_CAPTURE_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace diarygen::testing {

// What a console that waits prints after a failure's message when the input is at its end, as
// in the unit tests: the message's line end, the request and the line end the Enter would give.
inline const std::string kWaitedOnEmptyInput = "\npress Enter to go on\n";

inline std::string captured(const std::function<void()>& action) {
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  try {
    action();
  } catch (...) {
    std::fflush(stdout);
    ::testing::internal::GetCapturedStdout();
    throw;
  }
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

}  // namespace diarygen::testing

#endif  // DIARYGEN_TESTS_SUPPORT_CAPTURE_H_
