/*
 * Converts between moments and local calendar fields with the system's own zone conversions, which
 * take and give SYSTEMTIME. Seconds are split into fields by civil_fields, passed through the
 * system's call, and counted again as seconds by way of FILETIME. The way back first normalizes
 * the fields through calendar_seconds and civil_fields. Both directions refuse years outside
 * in_system_range before they build a SYSTEMTIME.
 */
#include "host/local_time.h"

#include <windows.h>

#include "host/win32_support.h"

namespace diarygen {

namespace {

constexpr std::int64_t kDay = 86400;

// The calendar fields of seconds since 1970 read as a time of UTC.
void civil_fields(std::int64_t seconds, std::tm& fields) {
  std::int64_t days = seconds / kDay;
  std::int64_t rest = seconds % kDay;
  // Division rounds toward zero, so a moment before 1970 needs a day borrowed: -1 becomes day -1
  // with 86399 seconds, 23:59:59.
  if (rest < 0) {
    rest += kDay;
    --days;
  }
  // The inverse of days_from_civil: days are counted from 0000-03-01 and split into eras of 400
  // years, 146097 days each.
  const std::int64_t shifted = days + 719468;
  const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
  const unsigned day_of_era = static_cast<unsigned>(shifted - era * 146097);
  // Leap days are taken out before dividing by 365, or the last day of a leap year would fall in
  // the next: day 1460 gives 1459 / 365 = 3, not 4.
  const unsigned year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // mp counts months from March: day 306 gives 1532 / 153 = 10, which is January, and its day is
  // 306 - 306 + 1 = 1.
  const unsigned mp = (5 * day_of_year + 2) / 153;
  const unsigned day = day_of_year - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2);
  fields = std::tm{};
  fields.tm_year = static_cast<int>(year - 1900);
  fields.tm_mon = static_cast<int>(month) - 1;
  fields.tm_mday = static_cast<int>(day);
  fields.tm_hour = static_cast<int>(rest / 3600);
  fields.tm_min = static_cast<int>(rest / 60 % 60);
  fields.tm_sec = static_cast<int>(rest % 60);
  fields.tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  fields.tm_yday = static_cast<int>(days - days_from_civil(year, 1, 1));
}

SYSTEMTIME system_time(const std::tm& fields) {
  SYSTEMTIME time = {};
  time.wYear = static_cast<WORD>(fields.tm_year + 1900);
  time.wMonth = static_cast<WORD>(fields.tm_mon + 1);
  time.wDay = static_cast<WORD>(fields.tm_mday);
  time.wHour = static_cast<WORD>(fields.tm_hour);
  time.wMinute = static_cast<WORD>(fields.tm_min);
  time.wSecond = static_cast<WORD>(fields.tm_sec);
  return time;
}

// Years a SYSTEMTIME holds.
bool in_system_range(const std::tm& fields) {
  return fields.tm_year + 1900 >= 1601 && fields.tm_year + 1900 <= 30827;
}

std::int64_t seconds_of(const SYSTEMTIME& time) {
  FILETIME file;
  ::SystemTimeToFileTime(&time, &file);
  return win32::unix_seconds(file);
}

// Whether the zone keeps daylight saving time at seconds, whose offset is utc_offset.
int daylight_saving(long utc_offset) {
  TIME_ZONE_INFORMATION zone;
  if (::GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return -1;
  // Bias is minutes to add to local time to reach UTC, hence the sign: -540 gives 32400. Any other
  // offset counts as daylight saving.
  return utc_offset != -zone.Bias * 60L ? 1 : 0;
}

}  // namespace

std::int64_t current_time() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  return win32::unix_seconds(now);
}

bool to_local_fields(std::int64_t seconds, std::tm& fields, long& utc_offset) {
  std::tm utc;
  civil_fields(seconds, utc);
  // Checked before system_time, whose cast to WORD would wrap a year that does not fit.
  if (!in_system_range(utc)) return false;
  const SYSTEMTIME universal = system_time(utc);
  SYSTEMTIME local;
  if (!::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) return false;
  // The local fields are read as if they were UTC, so their distance from seconds is the offset.
  const std::int64_t local_seconds = seconds_of(local);
  civil_fields(local_seconds, fields);
  utc_offset = static_cast<long>(local_seconds - seconds);
  fields.tm_isdst = daylight_saving(utc_offset);
  return true;
}

bool to_local_fields(std::int64_t seconds, std::tm& fields) {
  long utc_offset;
  return to_local_fields(seconds, fields, utc_offset);
}

bool from_local_fields(std::tm fields, std::int64_t& seconds) {
  std::tm normal;
  // SYSTEMTIME takes no field out of its range, so carrying is done first: hour 25 becomes 1
  // o'clock of the next day.
  civil_fields(calendar_seconds(fields), normal);
  if (!in_system_range(normal)) return false;
  const SYSTEMTIME local = system_time(normal);
  SYSTEMTIME universal;
  if (!::TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal)) return false;
  seconds = seconds_of(universal);
  return true;
}

// The system converts without a look-up of the zone each time: the plain conversion is the fast
// one here.
bool local_time_reader::seconds_of(const std::tm& fields, std::int64_t& seconds) {
  return from_local_fields(fields, seconds);
}

}  // namespace diarygen
