#include "entries/entry_time.h"

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <string_view>

#include "host/local_time.h"
#include "text/plain_paths.h"

namespace diarygen {

namespace {

// The moments whose local calendar fields every rendering can show: 1970-01-01 00:00:00 UTC
// to 3000-12-31 23:59:59 UTC.
constexpr std::int64_t kEarliestTime = 0;
constexpr std::int64_t kLatestTime = 32535215999;

const wchar_t kTimeForm[] = L"YYYY.MM.DD.hh.mm.ss";

// A field of the time text: where it stands, and the values it may take (the day's highest is
// also that of its month).
struct time_field {
  const wchar_t* name;
  std::size_t position;
  std::size_t length;
  int lowest;
  int highest;
};

constexpr time_field kTimeFields[] = {
    {L"year", 0, 4, 0, 9999}, {L"month", 5, 2, 1, 12},   {L"day", 8, 2, 1, 31},
    {L"hour", 11, 2, 0, 23},  {L"minute", 14, 2, 0, 59}, {L"second", 17, 2, 0, 59},
};
constexpr std::size_t kFieldCount = sizeof kTimeFields / sizeof kTimeFields[0];

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

std::wstring two_digits(int value) {
  return std::wstring(1, static_cast<wchar_t>(L'0' + value / 10)) +
         static_cast<wchar_t>(L'0' + value % 10);
}

bool all_digits(std::wstring_view text) {
  return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// Why the field's text is not its digits, or empty when it is; value then holds it.
std::wstring field_mistake(const std::wstring& text, const time_field& field, int& value) {
  const std::wstring_view digits =
      std::wstring_view(text).substr(std::min(text.size(), field.position), field.length);
  if (digits.empty()) {
    return L"the time has no " + std::wstring(field.name) + L"; it is written " + kTimeForm;
  }
  if (digits.size() != field.length || !all_digits(digits)) {
    return L"the " + std::wstring(field.name) + L" \"" + std::wstring(digits) + L"\" is not " +
           std::to_wstring(field.length) + L" digits; the time is written " + kTimeForm;
  }
  value = 0;
  for (const wchar_t c : digits) value = value * 10 + (c - L'0');
  return std::wstring();
}

// Why text is no time "YYYY.MM.DD.hh.mm.ss" with every field in its range, or empty when it is
// one; values then holds the six fields in their order.
std::wstring time_text_mistake(const std::wstring& text, int (&values)[kFieldCount]) {
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    const std::wstring mistake = field_mistake(text, kTimeFields[i], values[i]);
    if (!mistake.empty()) return mistake;
  }
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    const time_field& field = kTimeFields[i];
    const int highest = i == 2 ? days_in_month(values[0], values[1]) : field.highest;
    if (values[i] < field.lowest || values[i] > highest) {
      return L"the " + std::wstring(field.name) + L" " + two_digits(values[i]) + L" is not from " +
             two_digits(field.lowest) + L" to " + two_digits(highest);
    }
  }
  return std::wstring();
}

void report_time(reporter& report, const wchar_t* message, const std::wstring& text, const entry& e,
                 const std::wstring& source, std::size_t line, const std::wstring& why) {
  report.failed({message + text + L", file=" + e.entry_path,
                 source + L":" + std::to_wstring(line) + L": " + why});
}

// The local calendar fields of a moment and their offset from UTC, the moment taken inside the
// supported range so that every rendering keeps its form.
std::tm rendered_fields(std::int64_t seconds, long& utc_offset) {
  std::tm fields{};
  if (to_local_fields(supported_entry_time(seconds), fields, utc_offset)) return fields;
  // Only a broken time-zone setup gets here; the epoch in UTC keeps the renderings whole.
  fields = std::tm{};
  fields.tm_year = 70;
  fields.tm_mday = 1;
  fields.tm_wday = 4;
  utc_offset = 0;
  return fields;
}

// The same without the offset.
std::tm rendered_fields(std::int64_t seconds) {
  long utc_offset = 0;
  return rendered_fields(seconds, utc_offset);
}

// The local calendar fields of the entry's time (entry_local_fields).
std::tm rendered_fields(const entry& e) {
  long utc_offset = 0;
  return entry_local_fields(e, utc_offset);
}

}  // namespace

std::int64_t supported_entry_time(std::int64_t seconds) {
  return std::clamp(seconds, kEarliestTime, kLatestTime);
}

void parse_entry_time(reporter& report, local_time_reader& times, entry& e, std::wstring text,
                      const std::wstring& source, std::size_t line) {
  int values[kFieldCount];
  const std::wstring mistake = time_text_mistake(text, values);
  if (!mistake.empty()) {
    report_time(report, L"err: invalid entry time string (YYYY.MM.DD.hh.mm.ss) ", text, e, source,
                line, mistake);
    return;
  }
  std::tm fields{};
  fields.tm_year = values[0] - 1900;
  fields.tm_mon = values[1] - 1;
  fields.tm_mday = values[2];
  fields.tm_hour = values[3];
  fields.tm_min = values[4];
  fields.tm_sec = values[5];
  report.in_turn([&times, &e, fields, text = std::move(text), source, line](reporter& in_order) {
    std::int64_t seconds = 0;
    if (!times.seconds_of(fields, seconds) || seconds != supported_entry_time(seconds)) {
      report_time(in_order, L"err: entry time out of range (1970-01-01 to 3000-12-31 UTC) ", text,
                  e, source, line, L"diarygen shows the times from 1970-01-01 to 3000-12-31 UTC");
      return;
    }
    e.entry_time = seconds;
  });
}

void find_local_time(entry& e) {
  local_moment& local = e.local_time;
  local.fields = rendered_fields(e.entry_time, local.utc_offset);
  local.of_time = e.entry_time;
  local.found = true;
}

std::tm entry_local_fields(const entry& e, long& utc_offset) {
  const local_moment& local = e.local_time;
  if (kPlainPaths || !local.found || local.of_time != e.entry_time) {
    return rendered_fields(e.entry_time, utc_offset);
  }
  utc_offset = local.utc_offset;
  return local.fields;
}

std::wstring entry_time_value(std::int64_t seconds) {
  return format_time(L"%Y.%m.%d.%H.%M.%S", rendered_fields(seconds));
}

std::wstring entry_date_suffix(const entry& e) {
  return format_time(L" (%m/%d)", rendered_fields(e));
}

namespace {

// value with at least width digits, leading zeros added, as "%0<width>d" writes it; false for a
// value that form would write otherwise (a negative one).
bool append_padded(int value, int width, std::wstring& text) {
  if (value < 0) return false;
  wchar_t digits[16];
  int count = 0;
  do {
    digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = count; i < width; ++i) text += L'0';
  while (count > 0) text += digits[--count];
  return true;
}

}  // namespace

std::wstring entry_time_text(const entry& e) {
  static const wchar_t* const kWeekdays[] = {L"Sun", L"Mon", L"Tue", L"Wed",
                                             L"Thu", L"Fri", L"Sat"};
  static const wchar_t* const kMonths[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                           L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
  const std::tm fields = rendered_fields(e);
  // "%ls %ls %02d %02d:%02d:%02d %04d\n", written without the formatting machinery.
  std::wstring text;
  text.reserve(25);
  text += kWeekdays[fields.tm_wday];
  text += L' ';
  text += kMonths[fields.tm_mon];
  text += L' ';
  bool written = append_padded(fields.tm_mday, 2, text);
  text += L' ';
  written = append_padded(fields.tm_hour, 2, text) && written;
  text += L':';
  written = append_padded(fields.tm_min, 2, text) && written;
  text += L':';
  written = append_padded(fields.tm_sec, 2, text) && written;
  text += L' ';
  written = append_padded(fields.tm_year + 1900, 4, text) && written;
  text += L'\n';
  // The buffer the formatting wrote into held 31 characters and its end; a longer text was
  // not written at all.
  if (!written || text.size() > 31) {
    wchar_t buffer[32];
    const int length = std::swprintf(
        buffer, sizeof buffer / sizeof buffer[0], L"%ls %ls %02d %02d:%02d:%02d %04d\n",
        kWeekdays[fields.tm_wday], kMonths[fields.tm_mon], fields.tm_mday, fields.tm_hour,
        fields.tm_min, fields.tm_sec, fields.tm_year + 1900);
    return std::wstring(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
  }
  return text;
}

void entry_year_month(const entry& e, int& year, int& month) {
  const std::tm fields = rendered_fields(e);
  year = fields.tm_year + 1900;
  month = fields.tm_mon + 1;
}

}  // namespace diarygen
