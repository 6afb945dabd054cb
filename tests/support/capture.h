// What an action printed on standard output, for unit tests of code that writes to the console.
#ifndef DIARYGEN_TESTS_SUPPORT_CAPTURE_H_
#define DIARYGEN_TESTS_SUPPORT_CAPTURE_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace diarygen::testing {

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
