// Entry times: any time text read by parse_entry_time, and any moment rendered, in time zones
// with and without daylight saving, some counting leap seconds. The time stays in the supported
// range and both renderings keep their exact forms: " (MM/DD)" and "Www Mmm DD hh:mm:ss YYYY" + LF.
// In a zone without daylight saving, a plain valid time text is rendered with the same fields;
// any text that is not one leaves the time as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "entries/entry.h"
#include "entries/entry_time.h"
#include "fuzz_support.h"
#include "host/console.h"
#include "host/local_time.h"
#include "host/reporter.h"

namespace diarygen::fuzzing {
namespace {

struct zone {
  const char* tz;
  bool daylight_saving;
};

const zone kZones[] = {
    {"JST-9", false},
    {"UTC0", false},
    {"<-12>12", false},
    {"<+14>-14", false},
    {"CET-1CEST,M3.5.0,M10.5.0/3", true},
    {"EST5EDT,M3.2.0,M11.1.0", true},
    {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", true},  // half-hour change, southern summer
    // Zones that count leap seconds.
    {"right/Asia/Tokyo", false},
    {"right/UTC", false},
    {"right/Europe/London", true},
};

bool is_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool digits_at(const std::wstring& text, std::size_t position, std::size_t count) {
  for (std::size_t i = position; i < position + count; ++i) {
    if (i >= text.size() || !is_digit(text[i])) return false;
  }
  return true;
}

int number_at(const std::wstring& text, std::size_t position, std::size_t count) {
  int n = 0;
  for (std::size_t i = position; i < position + count; ++i) n = n * 10 + (text[i] - L'0');
  return n;
}

bool one_of(const std::wstring& text, std::size_t position, const wchar_t* const* names,
            std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (text.compare(position, 3, names[i]) == 0) return true;
  }
  return false;
}

void check_renderings(const entry& e) {
  static const wchar_t* const kWeekdays[] = {L"Sun", L"Mon", L"Tue", L"Wed",
                                             L"Thu", L"Fri", L"Sat"};
  static const wchar_t* const kMonths[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                           L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
  const std::wstring suffix = entry_date_suffix(e);
  FUZZ_REQUIRE(suffix.size() == 8);
  FUZZ_REQUIRE(suffix.compare(0, 2, L" (") == 0 && suffix[4] == L'/' && suffix[7] == L')');
  FUZZ_REQUIRE(digits_at(suffix, 2, 2) && digits_at(suffix, 5, 2));
  FUZZ_REQUIRE(number_at(suffix, 2, 2) >= 1 && number_at(suffix, 2, 2) <= 12);
  FUZZ_REQUIRE(number_at(suffix, 5, 2) >= 1 && number_at(suffix, 5, 2) <= 31);

  const std::wstring text = entry_time_text(e);
  FUZZ_REQUIRE(text.size() == 25);
  FUZZ_REQUIRE(one_of(text, 0, kWeekdays, 7) && one_of(text, 4, kMonths, 12));
  FUZZ_REQUIRE(text[3] == L' ' && text[7] == L' ' && text[10] == L' ' && text[19] == L' ');
  FUZZ_REQUIRE(text[13] == L':' && text[16] == L':' && text[24] == L'\n');
  FUZZ_REQUIRE(digits_at(text, 8, 2) && digits_at(text, 11, 2) && digits_at(text, 14, 2) &&
               digits_at(text, 17, 2) && digits_at(text, 20, 4));
  // The same day in both renderings.
  FUZZ_REQUIRE(text.compare(8, 2, suffix, 5, 2) == 0);
}

// The calendar fields of a time text "YYYY.MM.DD.hh.mm.ss" written with plain digits and every
// field in its usual range, in years that are within the supported range in every zone (all
// years with any_year); false for any other text.
bool plain_fields(const std::wstring& text, int fields[6], bool any_year = false) {
  static const std::size_t kPositions[] = {0, 5, 8, 11, 14, 17};
  if (text.size() < 19) return false;
  for (int i = 0; i < 6; ++i) {
    const std::size_t length = i == 0 ? 4 : 2;
    if (!digits_at(text, kPositions[i], length)) return false;
    fields[i] = number_at(text, kPositions[i], length);
  }
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int year = fields[0];
  const int month = fields[1];
  if ((!any_year && (year < 1971 || year > 2999)) || month < 1 || month > 12) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int days = month == 2 && !leap ? 28 : kDays[month - 1];
  return fields[2] >= 1 && fields[2] <= days && fields[3] < 24 && fields[4] < 60 && fields[5] < 60;
}

// Local calendar fields anywhere from 1800 to 3100, some out of their ranges.
std::tm fuzzed_fields(FuzzedDataProvider& input) {
  std::tm fields{};
  fields.tm_year = input.ConsumeIntegralInRange(-100, 1200);
  fields.tm_mon = input.ConsumeIntegralInRange(-2, 14);
  fields.tm_mday = input.ConsumeIntegralInRange(-2, 33);
  fields.tm_hour = input.ConsumeIntegralInRange(-1, 25);
  fields.tm_min = input.ConsumeIntegralInRange(-1, 61);
  fields.tm_sec = input.ConsumeIntegralInRange(-1, 61);
  return fields;
}

// The reader of a run gives what mktime gives, in the same turns from the same start.
void check_reader_against_mktime(FuzzedDataProvider& input) {
  std::tm turns[3] = {std::tm{}, fuzzed_fields(input), fuzzed_fields(input)};
  turns[0].tm_year = 100;
  turns[0].tm_mday = 15;
  std::int64_t expected[3];
  bool converted[3];
  for (int i = 0; i < 3; ++i) converted[i] = from_local_fields(turns[i], expected[i]);
  local_time_reader reader;
  for (int i = 0; i < 3; ++i) {
    std::int64_t seconds = 0;
    FUZZ_REQUIRE(reader.seconds_of(turns[i], seconds) == converted[i]);
    FUZZ_REQUIRE(!converted[i] || seconds == expected[i]);
  }
}

}  // namespace
}  // namespace diarygen::fuzzing

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Too short and out-of-range time texts are reported on standard output.
  FUZZ_REQUIRE(std::freopen("/dev/null", "w", stdout) != nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace diarygen;
  using namespace diarygen::fuzzing;
  FuzzedDataProvider input(data, size);
  const zone& z =
      kZones[input.ConsumeIntegralInRange<std::size_t>(0, sizeof kZones / sizeof kZones[0] - 1)];
  ::setenv("TZ", z.tz, 1);
  ::tzset();
  check_reader_against_mktime(input);

  // Any moment, as a file's last write time may be.
  entry any;
  any.entry_path = L"a.html";
  any.entry_time = input.ConsumeIntegral<std::int64_t>();
  check_renderings(any);

  entry e;
  e.entry_path = L"a.html";
  e.entry_time = supported_entry_time(any.entry_time);
  const std::wstring time_text = wide_text(input.ConsumeRemainingBytesAsString());
  console terminal(false);
  reporter report(terminal);
  local_time_reader times;
  const std::int64_t before = e.entry_time;
  parse_entry_time(report, times, e, time_text, L"a.txt", 2);
  FUZZ_REQUIRE(e.entry_time == supported_entry_time(e.entry_time));
  // Any other text is a failure, and the entry keeps its time.
  int any_fields[6];
  if (!plain_fields(time_text, any_fields, true)) {
    FUZZ_REQUIRE(e.entry_time == before && report.run_failed());
  }
  check_renderings(e);

  int fields[6];
  if (!z.daylight_saving && plain_fields(time_text, fields)) {
    const std::wstring shown = entry_time_text(e);
    FUZZ_REQUIRE(number_at(shown, 20, 4) == fields[0]);
    FUZZ_REQUIRE(number_at(shown, 8, 2) == fields[2]);
    FUZZ_REQUIRE(number_at(shown, 11, 2) == fields[3]);
    FUZZ_REQUIRE(number_at(shown, 14, 2) == fields[4]);
    FUZZ_REQUIRE(number_at(shown, 17, 2) == fields[5]);
    FUZZ_REQUIRE(number_at(entry_date_suffix(e), 2, 2) == fields[1]);
  }
  return 0;
}
