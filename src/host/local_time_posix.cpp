#include "host/local_time.h"

#include <cerrno>
#include <cwchar>

namespace diarygen {

std::int64_t current_time() { return static_cast<std::int64_t>(std::time(nullptr)); }

bool to_local_fields(std::int64_t seconds, std::tm& fields) {
  const auto t = static_cast<std::time_t>(seconds);
  return localtime_r(&t, &fields) != nullptr;
}

bool to_local_fields(std::int64_t seconds, std::tm& fields, long& utc_offset) {
  if (!to_local_fields(seconds, fields)) return false;
  utc_offset = fields.tm_gmtoff;
  return true;
}

bool from_local_fields(std::tm fields, std::int64_t& seconds) {
  fields.tm_isdst = -1;
  errno = 0;
  const std::time_t t = std::mktime(&fields);
  // -1 is also the valid moment one second before the epoch; only errno distinguishes them.
  if (t == static_cast<std::time_t>(-1) && errno != 0) return false;
  seconds = static_cast<std::int64_t>(t);
  return true;
}

std::wstring format_time(const wchar_t* pattern, const std::tm& fields) {
  wchar_t buffer[64];
  const size_t length = std::wcsftime(buffer, sizeof buffer / sizeof buffer[0], pattern, &fields);
  return std::wstring(buffer, length);
}

}  // namespace diarygen
