/*
 * Calendar arithmetic on whole numbers, which asks neither the zone nor the C library, and
 * formatting through wcsftime.
 */
#include "host/local_time.h"

#include <cwchar>

namespace diarygen {

std::int64_t days_from_civil(std::int64_t year, int month, int day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  // Years begin in March here, so a leap day ends its year: 1970-01-01 is day 306 of 1969.
  const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

std::int64_t calendar_seconds(const std::tm& fields) {
  std::int64_t year = 1900LL + fields.tm_year + fields.tm_mon / 12;
  int month = fields.tm_mon % 12;
  // C++ remainders keep the sign: tm_mon -1 becomes 11 of the year before.
  if (month < 0) {
    month += 12;
    --year;
  }
  const std::int64_t days = days_from_civil(year, month + 1, 1) + (fields.tm_mday - 1LL);
  return days * 86400 + fields.tm_hour * 3600LL + fields.tm_min * 60LL + fields.tm_sec;
}

std::wstring format_time(const wchar_t* pattern, const std::tm& fields) {
  wchar_t buffer[64];
  // wcsftime gives 0 when the text does not fit, and the result is then empty.
  const size_t length = std::wcsftime(buffer, sizeof buffer / sizeof buffer[0], pattern, &fields);
  return std::wstring(buffer, length);
}

}  // namespace diarygen
