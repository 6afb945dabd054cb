// An entry's moment: reading the time text of a "%entry_time" line, and its renderings. The
// renderings show a time outside the supported range as the nearest end of that range.
#ifndef DIARYGEN_ENTRIES_ENTRY_TIME_H_
#define DIARYGEN_ENTRIES_ENTRY_TIME_H_

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "entries/entry.h"
#include "host/local_time.h"
#include "host/reporter.h"

namespace diarygen {

// seconds taken into the range every rendering can show, 1970-01-01 00:00:00 UTC to
// 3000-12-31 23:59:59 UTC.
std::int64_t supported_entry_time(std::int64_t seconds);

// Sets e.entry_time from a text "YYYY.MM.DD.hh.mm.ss", the fields at their positions and any
// character between them, what follows the seconds left out; the text of line of the file source.
// A text that is not of that form (too short, a field that is not all digits) or whose fields are
// out of range (month 13, 30 February, hour 24) is reported as the failure
// "err: invalid entry time string (YYYY.MM.DD.hh.mm.ss) " + text + ", file=" + e.entry_path,
// a moment outside the supported range as "err: entry time out of range (1970-01-01 to
// 3000-12-31 UTC) " + text + ", file=" + e.entry_path, each followed by a line
// source + ":" + line + ": " and why; in both cases e.entry_time stays as it was. The moment is
// found by times in the turn of report (reporter::in_turn), where e must then still be.
void parse_entry_time(reporter& report, local_time_reader& times, entry& e, std::wstring text,
                      const std::wstring& source, std::size_t line);

// Keeps in e the local fields of its time, so that its renderings do not convert it again (the C
// library converts under a lock that threads contend for); a rendering of an entry whose time
// changed since converts it itself.
void find_local_time(entry& e);

// The local calendar fields of the entry's time (taken into the supported range) and their offset
// from UTC in seconds east; the epoch in UTC when the C library cannot convert it.
std::tm entry_local_fields(const entry& e, long& utc_offset);

// The time text "YYYY.MM.DD.hh.mm.ss" of seconds' local time (taken into the supported range),
// which parse_entry_time reads as seconds again; in the hour that a change of offset repeats,
// as the moment the conversion chooses.
std::wstring entry_time_value(std::int64_t seconds);

// " (MM/DD)" of the entry's local time.
std::wstring entry_date_suffix(const entry& e);

// "Www Mmm DD hh:mm:ss YYYY" + LF of the entry's local time (25 characters).
std::wstring entry_time_text(const entry& e);

// The local calendar year and month (1 to 12) of the entry's time.
void entry_year_month(const entry& e, int& year, int& month);

}  // namespace diarygen

#endif  // DIARYGEN_ENTRIES_ENTRY_TIME_H_
