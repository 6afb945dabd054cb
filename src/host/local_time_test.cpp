#include "host/local_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <random>
#include <vector>

#include "time_zone.h"

namespace diarygen {
namespace {

using testing::local_fields;
using testing::scoped_time_zone;

// What mktime gives for each of the fields in turn, after it was given start.
std::vector<std::int64_t> by_mktime(const std::tm& start, const std::vector<std::tm>& inputs) {
  std::tm first = start;
  first.tm_isdst = -1;
  std::mktime(&first);
  std::vector<std::int64_t> results;
  for (std::tm fields : inputs) {
    fields.tm_isdst = -1;
    results.push_back(std::mktime(&fields));
  }
  return results;
}

// Local times of every kind: ordinary ones, fields out of their ranges, and times skipped or
// repeated when the offset changes (a repeated one is decided by the offset found before it,
// so each follows times of both offsets).
TEST(FromLocalFields, GivesWhatMktimeGivesInTurn) {
  // With the zones of the fuzz target, those that count leap seconds among them.
  const char* const zones[] = {"UTC",
                               "Asia/Tokyo",
                               "America/New_York",
                               "Europe/London",
                               "Australia/Lord_Howe",
                               "Pacific/Apia",
                               "Europe/Dublin",
                               "America/Sao_Paulo",
                               "Africa/Casablanca",
                               "right/Asia/Tokyo",
                               "right/UTC",
                               "right/Europe/London",
                               "JST-9",
                               "CET-1CEST,M3.5.0,M10.5.0/3",
                               "EST5EDT,M3.2.0,M11.1.0",
                               "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0"};
  const std::vector<std::tm> changes = {
      local_fields(2021, 11, 7, 1, 30, 0),   local_fields(2021, 3, 14, 2, 30, 0),
      local_fields(2021, 10, 31, 1, 30, 0),  local_fields(2021, 3, 28, 1, 30, 0),
      local_fields(2021, 4, 4, 1, 45, 0),    local_fields(2021, 10, 3, 2, 15, 0),
      local_fields(2011, 12, 30, 12, 0, 0),  local_fields(2011, 12, 29, 23, 59, 59),
      local_fields(2018, 2, 17, 23, 30, 0),  local_fields(1970, 1, 1, 0, 0, 0),
      local_fields(1969, 12, 31, 23, 59, 59)};
  std::mt19937 random(8);
  for (const char* zone : zones) {
    SCOPED_TRACE(zone);
    scoped_time_zone in_zone(zone);
    std::vector<std::tm> inputs;
    for (int i = 0; i < 3000; ++i) {
      if (i % 3 == 0) {
        inputs.push_back(changes[random() % changes.size()]);
        continue;
      }
      // Around the changes of the year 2021, and anywhere in four centuries.
      const bool near = i % 3 == 1;
      inputs.push_back(local_fields(
          near ? 2021 : 1800 + static_cast<int>(random() % 400),
          near ? 3 + static_cast<int>(random() % 9) : static_cast<int>(random() % 16) - 1,
          static_cast<int>(random() % 40) - 2, static_cast<int>(random() % 26),
          static_cast<int>(random() % 62), static_cast<int>(random() % 100)));
    }
    const std::tm start = local_fields(2000, 1, 15, 12, 0, 0);
    const std::vector<std::int64_t> expected = by_mktime(start, inputs);
    std::int64_t seconds = 0;
    ASSERT_TRUE(from_local_fields(start, seconds));
    for (size_t i = 0; i < inputs.size(); ++i) {
      ASSERT_TRUE(from_local_fields(inputs[i], seconds)) << i;
      ASSERT_EQ(seconds, expected[i]) << i << " " << std::asctime(&inputs[i]);
    }
    // The reader of a run, through the same turns.
    local_time_reader reader;
    ASSERT_TRUE(reader.seconds_of(start, seconds));
    for (size_t i = 0; i < inputs.size(); ++i) {
      ASSERT_TRUE(reader.seconds_of(inputs[i], seconds)) << i;
      ASSERT_EQ(seconds, expected[i]) << i << " " << std::asctime(&inputs[i]);
    }
  }
}

// Every entry time of the benchmark's sites, ten years of them, one after another as a run reads
// them, with times around the leap seconds of those years: the reader gives what mktime gives.
TEST(LocalTimeReader, GivesWhatMktimeGivesOverYearsOfEntries) {
  for (const char* zone : {"Asia/Tokyo", "JST-9", "right/Asia/Tokyo", "right/UTC", "Europe/London",
                           "right/Europe/London"}) {
    SCOPED_TRACE(zone);
    scoped_time_zone in_zone(zone);
    std::vector<std::tm> inputs;
    for (int day = 0; day < 3653; ++day) {
      inputs.push_back(local_fields(2015, 1, 2 + day, 3 + day % 20, day % 60, (day * 7) % 60));
    }
    for (const int year : {2015, 2016}) {
      const int month = year == 2015 ? 6 : 12;
      const int day = year == 2015 ? 30 : 31;
      for (int second = 55; second < 66; ++second) {
        inputs.push_back(local_fields(year, month, day, 23, 59, second));
        inputs.push_back(local_fields(year, month, day, 8, 59, second));
      }
    }
    const std::tm start = local_fields(2000, 1, 15, 12, 0, 0);
    const std::vector<std::int64_t> expected = by_mktime(start, inputs);
    local_time_reader reader;
    std::int64_t seconds = 0;
    ASSERT_TRUE(reader.seconds_of(start, seconds));
    for (size_t i = 0; i < inputs.size(); ++i) {
      ASSERT_TRUE(reader.seconds_of(inputs[i], seconds)) << i;
      ASSERT_EQ(seconds, expected[i]) << i << " " << std::asctime(&inputs[i]);
    }
  }
}

TEST(ToLocalFields, GivesTheOffsetOfThatLocalTime) {
  struct offset_case {
    const char* zone;
    std::int64_t seconds;
    long offset;
  };
  const offset_case cases[] = {
      {"UTC", 1215000000, 0},                       // 2008-07-02T12:00:00Z
      {"Asia/Tokyo", 1215000000, 9 * 3600},         //
      {"America/New_York", 1215000000, -4 * 3600},  // daylight saving time
      {"America/New_York", 1199275445, -5 * 3600},  // 2008-01-02: standard time
      {"Asia/Kathmandu", 1215000000, 5 * 3600 + 45 * 60},
      {"LMT0:44:30", 1215000000, -(44 * 60 + 30)},
  };
  for (const offset_case& c : cases) {
    scoped_time_zone in_zone(c.zone);
    std::tm fields{};
    long offset = 1;
    ASSERT_TRUE(to_local_fields(c.seconds, fields, offset)) << c.zone;
    EXPECT_EQ(offset, c.offset) << c.zone;
    std::tm plain{};
    ASSERT_TRUE(to_local_fields(c.seconds, plain));
    EXPECT_EQ(fields.tm_hour, plain.tm_hour) << c.zone;
  }
}

}  // namespace
}  // namespace diarygen
