#include "entries/entry_time.h"

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <locale>
#include <sstream>

#include "host/local_time.h"

namespace diarygen {

namespace {

constexpr std::size_t kMinTimeTextLength = 17;  // up to the start of the second field

// The moments whose local calendar fields every rendering can show: 1970-01-01 00:00:00 UTC
// to 3000-12-31 23:59:59 UTC.
constexpr std::int64_t kEarliestTime = 0;
constexpr std::int64_t kLatestTime = 32535215999;

// A field of the time text read as a formatted stream extraction reads an integer: leading
// white space skipped, an optional sign, digits up to the first other character. A field
// without digits reads as 0, the value a failed extraction stores.
int field_value(const std::wstring& text, std::size_t position, std::size_t length) {
  // A field of digits only, the usual case, reads as its decimal value without a stream.
  const std::size_t end = std::min(text.size(), position + length);
  if (position < end && std::all_of(text.begin() + position, text.begin() + end,
                                    [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
    int value = 0;
    for (std::size_t i = position; i < end; ++i) value = value * 10 + (text[i] - L'0');
    return value;
  }
  std::wistringstream field(text.substr(position, length));
  field.imbue(std::locale::classic());
  int value = 0;
  field >> value;
  return value;
}

void report_time(reporter& report, const wchar_t* message, const std::wstring& text,
                 const entry& e) {
  report.line(message + text + L", file=" + e.entry_path);
}

// The local calendar fields of a moment, taken inside the supported range so that every
// rendering keeps its form.
std::tm rendered_fields(std::int64_t seconds) {
  std::tm fields{};
  if (to_local_fields(supported_entry_time(seconds), fields)) return fields;
  // Only a broken time-zone setup gets here; the epoch in UTC keeps the renderings whole.
  fields = std::tm{};
  fields.tm_year = 70;
  fields.tm_mday = 1;
  fields.tm_wday = 4;
  return fields;
}

}  // namespace

std::int64_t supported_entry_time(std::int64_t seconds) {
  return std::clamp(seconds, kEarliestTime, kLatestTime);
}

void parse_entry_time(reporter& report, local_time_reader& times, entry& e,
                      const std::wstring& text) {
  if (text.size() < kMinTimeTextLength) {
    report_time(report, L"err: invalid entry time string (YYYY.MM.DD.hh.mm.ss) ", text, e);
    return;
  }
  std::tm fields{};
  fields.tm_year = field_value(text, 0, 4) - 1900;
  fields.tm_mon = field_value(text, 5, 2) - 1;
  fields.tm_mday = field_value(text, 8, 2);
  fields.tm_hour = field_value(text, 11, 2);
  fields.tm_min = field_value(text, 14, 2);
  fields.tm_sec = field_value(text, 17, 2);
  report.in_turn([&times, &e, fields, text](reporter& in_order) {
    std::int64_t seconds = 0;
    if (!times.seconds_of(fields, seconds) || seconds != supported_entry_time(seconds)) {
      report_time(in_order, L"err: entry time out of range (1970-01-01 to 3000-12-31 UTC) ", text,
                  e);
      return;
    }
    e.entry_time = seconds;
  });
}

std::wstring entry_time_value(std::int64_t seconds) {
  return format_time(L"%Y.%m.%d.%H.%M.%S", rendered_fields(seconds));
}

std::wstring entry_date_suffix(const entry& e) {
  return format_time(L" (%m/%d)", rendered_fields(e.entry_time));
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
  const std::tm fields = rendered_fields(e.entry_time);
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
  const std::tm fields = rendered_fields(e.entry_time);
  year = fields.tm_year + 1900;
  month = fields.tm_mon + 1;
}

}  // namespace diarygen
