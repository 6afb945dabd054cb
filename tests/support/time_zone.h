// Time zones and local calendar times for tests whose results depend on the local time.
#ifndef DIARYGEN_TESTS_SUPPORT_TIME_ZONE_H_
#define DIARYGEN_TESTS_SUPPORT_TIME_ZONE_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "host/local_time.h"

namespace diarygen::testing {

// Sets TZ for the life of the object and restores the former setting afterwards.
class scoped_time_zone {
 public:
  explicit scoped_time_zone(const char* zone) {
    if (const char* old = ::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~scoped_time_zone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  scoped_time_zone(const scoped_time_zone&) = delete;
  scoped_time_zone& operator=(const scoped_time_zone&) = delete;

 private:
  std::optional<std::string> old_;
};

// Sets TZ for the rest of the test program.
inline void set_time_zone(const char* zone) {
  ::setenv("TZ", zone, 1);
  ::tzset();
}

// The fields of a local calendar time, the daylight saving flag left to be found.
inline std::tm local_fields(int year, int month, int day, int hour = 12, int minute = 0,
                            int second = 0) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return fields;
}

// Seconds of a local calendar time.
inline std::int64_t local_seconds(int year, int month, int day, int hour = 12, int minute = 0,
                                  int second = 0) {
  std::int64_t seconds = 0;
  EXPECT_TRUE(from_local_fields(local_fields(year, month, day, hour, minute, second), seconds));
  return seconds;
}

}  // namespace diarygen::testing

#endif  // DIARYGEN_TESTS_SUPPORT_TIME_ZONE_H_
