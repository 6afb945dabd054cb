#include "host/local_time.h"

#include <cerrno>
#include <cwchar>
#include <optional>

namespace diarygen {

bool to_local_fields(std::int64_t seconds, std::tm& fields) {
  const auto t = static_cast<std::time_t>(seconds);
  return localtime_r(&t, &fields) != nullptr;
}

namespace {

constexpr std::int64_t kDay = 86400;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (month 1 to 12).
std::int64_t days_from_civil(std::int64_t year, int month, int day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// The fields read as a moment of UTC, those out of their ranges carried over as mktime carries
// them: the month into the year, the rest as counts of their units.
std::int64_t fields_as_utc(const std::tm& fields) {
  std::int64_t year = 1900LL + fields.tm_year + fields.tm_mon / 12;
  int month = fields.tm_mon % 12;
  if (month < 0) {
    month += 12;
    --year;
  }
  const std::int64_t days = days_from_civil(year, month + 1, 1) + (fields.tm_mday - 1LL);
  return days * kDay + fields.tm_hour * 3600LL + fields.tm_min * 60LL + fields.tm_sec;
}

bool same_moment_fields(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday &&
         a.tm_hour == b.tm_hour && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

std::optional<std::int64_t> utc_offset_at(std::int64_t seconds, std::tm& fields) {
  if (!to_local_fields(seconds, fields)) return std::nullopt;
  return static_cast<std::int64_t>(fields.tm_gmtoff);
}

// The moment whose local fields are the given ones, when it is the only one: found from the
// offsets of UTC around it, with no change of offset within a day and a half on either side, in
// which any other moment with those fields would lie. Nothing otherwise (a time skipped or
// repeated by a change of offset, a zone that counts leap seconds, a moment the library cannot
// convert), which mktime is left to decide.
std::optional<std::int64_t> only_moment_of(const std::tm& fields) {
  constexpr std::int64_t kAround = 36 * 3600;
  const std::int64_t as_utc = fields_as_utc(fields);
  std::tm found;
  const std::optional<std::int64_t> first_guess = utc_offset_at(as_utc, found);
  if (!first_guess) return std::nullopt;
  const std::optional<std::int64_t> offset = utc_offset_at(as_utc - *first_guess, found);
  if (!offset) return std::nullopt;
  const std::int64_t moment = as_utc - *offset;
  std::tm at_moment;
  std::tm wanted;
  const auto utc = static_cast<std::time_t>(as_utc);
  if (utc_offset_at(moment, at_moment) != offset || gmtime_r(&utc, &wanted) == nullptr ||
      !same_moment_fields(at_moment, wanted)) {
    return std::nullopt;
  }
  for (const std::int64_t other : {moment - kAround, moment + kAround}) {
    if (utc_offset_at(other, found) != offset) return std::nullopt;
  }
  return moment;
}

}  // namespace

bool from_local_fields(std::tm fields, std::int64_t& seconds) {
  // mktime looks the zone up again on every call (a file status, each time); a moment that
  // only one time has is found without it. Which of two moments mktime gives for a repeated
  // time depends on the offset it found last, so the last fields found the short way are given
  // to it again before it decides one.
  static std::optional<std::tm> found_without_mktime;
  if (const std::optional<std::int64_t> moment = only_moment_of(fields)) {
    found_without_mktime = fields;
    seconds = *moment;
    return true;
  }
  if (found_without_mktime) {
    std::tm again = *found_without_mktime;
    again.tm_isdst = -1;
    std::mktime(&again);
    found_without_mktime.reset();
  }
  fields.tm_isdst = -1;
  errno = 0;
  const std::time_t t = std::mktime(&fields);
  // -1 is also the valid moment one second before the epoch; only errno tells them apart.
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
