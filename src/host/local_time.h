// Local time of the machine, through the C library: the time now, seconds since 1970-01-01
// 00:00:00 UTC to calendar fields and back, and formatting of calendar fields.
#ifndef DIARYGEN_HOST_LOCAL_TIME_H_
#define DIARYGEN_HOST_LOCAL_TIME_H_

#include <cstdint>
#include <ctime>
#include <string>

namespace diarygen {

// The time now, in seconds since 1970-01-01 00:00:00 UTC.
std::int64_t current_time();

// The local calendar fields of seconds; false when the C library cannot convert it.
bool to_local_fields(std::int64_t seconds, std::tm& fields);

// The same, with the offset of that local time from UTC in seconds east of UTC, daylight saving
// included.
bool to_local_fields(std::int64_t seconds, std::tm& fields, long& utc_offset);

// Seconds of local calendar fields by mktime, with fields out of their ranges carried over
// (month 13 is January of the next year) and daylight saving decided by the library: which of
// the two moments of a time that a change of offset repeats it gives depends on the conversion
// before it. False when the moment cannot be represented.
bool from_local_fields(std::tm fields, std::int64_t& seconds);

// from_local_fields for a run that converts many times in turn, as fast as the zone allows:
// mktime looks the zone up again on every call (a file status, each time), so a time that only
// one moment has is found from the offsets localtime_r gives around it, and mktime decides the
// others. Which of two moments mktime gives for a repeated time depends on the conversion before
// it, so the last time found without it is given to it again first: every answer is the one
// from_local_fields gives in the same turn.
class local_time_reader {
 public:
  bool seconds_of(const std::tm& fields, std::int64_t& seconds);

 private:
  std::tm last_found_{};
  bool found_without_mktime_ = false;
};

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (month 1 to 12).
std::int64_t days_from_civil(std::int64_t year, int month, int day);

// The fields counted as seconds since 1970 of a calendar without leap seconds (as if they were a
// time of UTC), those out of their ranges carried over as mktime carries them: the month into
// the year, the rest as counts of their units. Two fields are the same local time exactly when
// their counts are equal.
std::int64_t calendar_seconds(const std::tm& fields);

// fields formatted with a wcsftime pattern.
std::wstring format_time(const wchar_t* pattern, const std::tm& fields);

}  // namespace diarygen

#endif  // DIARYGEN_HOST_LOCAL_TIME_H_
