#include "host/local_time.h"

#include <cwchar>

namespace diarygen {

std::wstring format_time(const wchar_t* pattern, const std::tm& fields) {
  wchar_t buffer[64];
  const size_t length = std::wcsftime(buffer, sizeof buffer / sizeof buffer[0], pattern, &fields);
  return std::wstring(buffer, length);
}

}  // namespace diarygen
