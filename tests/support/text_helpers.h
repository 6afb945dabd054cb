// Small text helpers of the tests.
#ifndef DIARYGEN_TESTS_SUPPORT_TEXT_HELPERS_H_
#define DIARYGEN_TESTS_SUPPORT_TEXT_HELPERS_H_

#include <string_view>

namespace diarygen::testing {

inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace diarygen::testing

#endif  // DIARYGEN_TESTS_SUPPORT_TEXT_HELPERS_H_
