/*
 * Tests the reading of entry times and their renderings under named time zones, so that the
 * expected local fields do not depend on the machine. The parse tests start from an entry with a
 * preset time and compare the captured output, the reporter's failure state and e.entry_time:
 * accepted text replaces the time, rejected text leaves it. The rendering tests go from seconds to
 * text, and one test joins both directions by parsing what entry_time_value wrote. A zone has to
 * be in force before local_seconds or a rendering is called, since both work in local time.
 */
#include "entries/entry_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "capture.h"
#include "host/console.h"
#include "host/reporter.h"
#include "time_zone.h"

namespace diarygen {
namespace {

using testing::captured;
using testing::local_seconds;
using testing::scoped_time_zone;

// The time an entry holds before a parse. The accepted texts of the ParseEntryTime tests stand for
// other moments, so a parse that wrongly leaves the time alone is noticed as well as one that
// wrongly changes it.
constexpr std::int64_t kLastWriteTime = 1234567890;

// The path is the one the failure messages must show after "file=". No local fields are kept in
// the entry, so its renderings convert the time when they are called.
entry entry_at(std::int64_t seconds) {
  entry e;
  e.entry_path = L"2008/a.html";
  e.entry_time = seconds;
  return e;
}

// The reporter is built on terminal, so terminal has to be declared first. Each test gets its own
// fixture, and with it a reporter without earlier failures.
class ParseEntryTime : public ::testing::Test {
 protected:
  console terminal;
  reporter report{terminal};
  local_time_reader times;
};

struct time_case {
  const wchar_t* text;
  int year, month, day, hour, minute, second;  // local time read from text
};

TEST_F(ParseEntryTime, ReadsFieldsByPosition) {
  scoped_time_zone zone("Asia/Tokyo");
  // The characters at positions 4, 7, 10, 13 and 16 are not looked at, and neither is anything
  // from position 19 on, such as " and more". 2000 has a 29 February because it is divisible by
  // 400.
  const time_case cases[] = {
      {L"2008.01.05.18.30.00", 2008, 1, 5, 18, 30, 0},
      {L"2008/01/05 18:30:00", 2008, 1, 5, 18, 30, 0},
      {L"2008-01-05T18:30:00 and more", 2008, 1, 5, 18, 30, 0},
      {L"2008.02.29.23.59.59", 2008, 2, 29, 23, 59, 59},
      {L"2000.02.29.00.00.00", 2000, 2, 29, 0, 0, 0},
      {L"2008.12.31.00.00.00", 2008, 12, 31, 0, 0, 0},
  };
  for (const time_case& c : cases) {
    entry e = entry_at(kLastWriteTime);
    EXPECT_EQ(captured([&] { parse_entry_time(report, times, e, c.text, L"/in/2008/a.txt", 4); }),
              "")
        << ::testing::PrintToString(std::wstring(c.text));
    EXPECT_EQ(e.entry_time, local_seconds(c.year, c.month, c.day, c.hour, c.minute, c.second))
        << ::testing::PrintToString(std::wstring(c.text));
  }
  EXPECT_FALSE(report.run_failed());
}

// Converts character by character, which is enough for the ASCII texts of these tests.
std::string narrow(const wchar_t* text) { return std::string(text, text + std::wcslen(text)); }

// Each is a failure: the message with the page, then the source file's line and why; the
// entry keeps the time it had.
TEST_F(ParseEntryTime, MalformedOrOutOfRangeTextIsAFailureNamingTheSourceLine) {
  scoped_time_zone zone("Asia/Tokyo");
  struct mistake_case {
    const wchar_t* text;
    const char* why;
  };
  // The form of all six fields is checked before any range, and the first mistake in field order
  // is the one reported: the first text has month, day, hour and minute out of range, and only the
  // month is named. 2100 is divisible by 100 but not by 400, so its February ends at 28.
  const mistake_case cases[] = {
      {L"2026.13.40.25.61.00", "the month 13 is not from 01 to 12"},
      {L"2008.00.05.18.30.00", "the month 00 is not from 01 to 12"},
      {L"2008.01.32.18.30.00", "the day 32 is not from 01 to 31"},
      {L"2008.01.00.18.30.00", "the day 00 is not from 01 to 31"},
      {L"2007.02.29.18.30.00", "the day 29 is not from 01 to 28"},
      {L"2100.02.29.18.30.00", "the day 29 is not from 01 to 28"},
      {L"2008.04.31.18.30.00", "the day 31 is not from 01 to 30"},
      {L"2008.01.05.24.00.00", "the hour 24 is not from 00 to 23"},
      {L"2008.01.05.18.60.00", "the minute 60 is not from 00 to 59"},
      {L"2008.01.05.18.30.60", "the second 60 is not from 00 to 59"},
      // Fields that are not their digits: the fields are taken by position.
      {L"2008.01.5.18.30.00",
       "the day \"5.\" is not 2 digits; the time is written "
       "YYYY.MM.DD.hh.mm.ss"},
      {L"2008. 8.05.18.30.00",
       "the month \" 8\" is not 2 digits; the time is written "
       "YYYY.MM.DD.hh.mm.ss"},
      {L"2008.01.-1.00.00.00",
       "the day \"-1\" is not 2 digits; the time is written "
       "YYYY.MM.DD.hh.mm.ss"},
      {L"20o8.01.05.18.30.00",
       "the year \"20o8\" is not 4 digits; the time is written "
       "YYYY.MM.DD.hh.mm.ss"},
      {L"2008.01.05.18.30.7",
       "the second \"7\" is not 2 digits; the time is written "
       "YYYY.MM.DD.hh.mm.ss"},
      {L"2008.01.05.18.30.", "the time has no second; it is written YYYY.MM.DD.hh.mm.ss"},
      {L"2008.01.05", "the time has no hour; it is written YYYY.MM.DD.hh.mm.ss"},
      {L"", "the time has no year; it is written YYYY.MM.DD.hh.mm.ss"},
  };
  for (const mistake_case& c : cases) {
    // A reporter for each case, so that run_failed tells of this text alone.
    reporter fresh{terminal};
    entry e = entry_at(kLastWriteTime);
    EXPECT_EQ(captured([&] { parse_entry_time(fresh, times, e, c.text, L"/in/2008/a.txt", 4); }),
              "err: invalid entry time string (YYYY.MM.DD.hh.mm.ss) " + narrow(c.text) +
                  ", file=2008/a.html\n/in/2008/a.txt:4: " + c.why + "\n");
    EXPECT_TRUE(fresh.run_failed()) << narrow(c.text);
    EXPECT_EQ(e.entry_time, kLastWriteTime) << narrow(c.text);
  }
}

TEST_F(ParseEntryTime, MomentOutsideSupportedRangeIsAFailureAndKeepsTime) {
  scoped_time_zone zone("Asia/Tokyo");
  // These texts pass the field checks, the year 0000 included, and fail only once converted. In
  // Tokyo, nine hours ahead of UTC, 1970.01.01.08.59.59 is second -1 and 3001.01.01.09.00.00 is
  // 32535216000, each one second outside the range.
  for (const wchar_t* text :
       {L"1970.01.01.08.59.59", L"1900.01.01.00.00.00", L"0000.01.01.00.00.00",
        L"3001.01.01.09.00.00", L"9999.12.31.23.59.59"}) {
    reporter fresh{terminal};
    entry e = entry_at(kLastWriteTime);
    EXPECT_EQ(captured([&] { parse_entry_time(fresh, times, e, text, L"/in/2008/a.txt", 2); }),
              "err: entry time out of range (1970-01-01 to 3000-12-31 UTC) " + narrow(text) +
                  ", file=2008/a.html\n/in/2008/a.txt:2: diarygen shows the times from "
                  "1970-01-01 to 3000-12-31 UTC\n");
    EXPECT_TRUE(fresh.run_failed());
    EXPECT_EQ(e.entry_time, kLastWriteTime);
  }
  // Both ends belong to the range: one second further inside than the nearest texts above, 0 and
  // 32535215999 are accepted.
  entry first = entry_at(kLastWriteTime);
  parse_entry_time(report, times, first, L"1970.01.01.09.00.00", L"a.txt", 2);
  EXPECT_EQ(first.entry_time, 0);
  entry last = entry_at(kLastWriteTime);
  parse_entry_time(report, times, last, L"3001.01.01.08.59.59", L"a.txt", 2);
  EXPECT_EQ(last.entry_time, 32535215999);
  EXPECT_FALSE(report.run_failed());
}

TEST(EntryTimeRenderings, ShowLocalTime) {
  scoped_time_zone zone("Asia/Tokyo");
  const entry january = entry_at(local_seconds(2008, 1, 5, 18, 30, 0));
  EXPECT_EQ(entry_date_suffix(january), L" (01/05)");
  EXPECT_EQ(entry_time_text(january), L"Sat Jan 05 18:30:00 2008\n");
  // Hour, minute and second have one digit here, so the zero padding shows.
  const entry november = entry_at(local_seconds(2008, 11, 20, 7, 5, 9));
  EXPECT_EQ(entry_date_suffix(november), L" (11/20)");
  EXPECT_EQ(entry_time_text(november), L"Thu Nov 20 07:05:09 2008\n");
  int year = 0;
  int month = 0;
  entry_year_month(november, year, month);
  EXPECT_EQ(year, 2008);
  EXPECT_EQ(month, 11);
  // The same moment elsewhere is another local time.
  scoped_time_zone utc("UTC");
  // Nine hours back from 07:05:09 on Thursday falls on Wednesday. This works because
  // find_local_time was not called on november: kept fields are checked against the entry's time,
  // not against the zone.
  EXPECT_EQ(entry_time_text(november), L"Wed Nov 19 22:05:09 2008\n");
}

// The local time an entry keeps is what converting its time gives, and is given up once the time
// changes.
TEST(EntryTimeRenderings, KeptLocalTimeIsTheEntrysOwn) {
  // New York's offset differs between November and July, so an offset kept from the old time could
  // not pass for the new one.
  scoped_time_zone zone("America/New_York");
  entry e = entry_at(local_seconds(2008, 11, 20, 7, 5, 9));
  const std::wstring converted = entry_time_text(e);
  find_local_time(e);
  EXPECT_EQ(entry_time_text(e), converted);
  long offset = 0;
  EXPECT_EQ(entry_local_fields(e, offset).tm_hour, 7);
  EXPECT_EQ(offset, -5 * 3600);
  // The time changes without another find_local_time, so the kept of_time no longer equals it and
  // the renderings convert anew.
  e.entry_time = local_seconds(2008, 7, 4, 12, 0, 0);
  EXPECT_EQ(entry_time_text(e), L"Fri Jul 04 12:00:00 2008\n");
  entry_local_fields(e, offset);
  EXPECT_EQ(offset, -4 * 3600);
}

// The time text of a moment is read back as that moment, at both ends of the range too.
TEST(EntryTimeValue, ReadsBackAsItsMoment) {
  console terminal;
  reporter report(terminal);
  local_time_reader times;
  // A fixed seed gives the same moments in every run; the engine goes on from zone to zone, so
  // each zone draws different ones.
  std::mt19937_64 random(22);
  for (const char* zone : {"Asia/Tokyo", "UTC", "America/New_York"}) {
    scoped_time_zone in_zone(zone);
    std::vector<std::int64_t> moments = {0,
                                         1,
                                         kLastWriteTime,
                                         local_seconds(2026, 1, 1, 9, 0, 0),
                                         local_seconds(2024, 2, 29, 23, 59, 59),
                                         32535215999};
    // The remainder runs from 0 to 32535215999, exactly the supported range.
    for (int i = 0; i < 200; ++i) moments.push_back(random() % 32535216000);
    for (const std::int64_t moment : moments) {
      const std::wstring text = entry_time_value(moment);
      ASSERT_EQ(text.size(), 19u) << text;
      // -1 lies outside the range, so no parse can set it, and a time left unset differs from
      // every moment tried.
      entry e = entry_at(-1);
      EXPECT_EQ(captured([&] { parse_entry_time(report, times, e, text, L"a.txt", 2); }), "")
          << zone;
      // New York repeats an hour each autumn, which reads as one of its two moments.
      if (e.entry_time != moment) {
        // For example, 01:30:00 comes once at four hours behind UTC and again at five; both
        // moments have the same text, so the one read back may be an hour off.
        EXPECT_EQ(std::abs(e.entry_time - moment), 3600) << zone << " " << moment;
      }
    }
  }
  scoped_time_zone zone("Asia/Tokyo");
  EXPECT_EQ(entry_time_value(local_seconds(2008, 1, 5, 18, 30, 0)), L"2008.01.05.18.30.00");
  // -5 is first raised to 0, which is nine o'clock in Tokyo.
  EXPECT_EQ(entry_time_value(-5), L"1970.01.01.09.00.00");
}

TEST(EntryTimeRenderings, KeepTheirFormOutsideSupportedRange) {
  scoped_time_zone zone("Asia/Tokyo");
  const entry before = entry_at(-86400 * 400);
  EXPECT_EQ(entry_time_text(before), L"Thu Jan 01 09:00:00 1970\n");
  EXPECT_EQ(entry_date_suffix(before), L" (01/01)");
  // The largest value is lowered to 32535215999, the last second of the year 3000 in UTC but
  // already 08:59:59 on 1 January 3001 in Tokyo. That is why the suffix, year and month below are
  // those of 3001.
  const entry after = entry_at(std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(entry_time_text(after), entry_time_text(entry_at(32535215999)));
  EXPECT_EQ(entry_time_text(after).size(), 25u);
  EXPECT_EQ(entry_date_suffix(after), L" (01/01)");
  int year = 0;
  int month = 0;
  entry_year_month(after, year, month);
  EXPECT_EQ(year, 3001);
  EXPECT_EQ(month, 1);
  EXPECT_EQ(supported_entry_time(std::numeric_limits<std::int64_t>::min()), 0);
  EXPECT_EQ(supported_entry_time(kLastWriteTime), kLastWriteTime);
}

}  // namespace
}  // namespace diarygen
