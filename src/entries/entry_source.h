// The source text of a new entry file, as diarygen new writes it for the user to go on with.
#ifndef DIARYGEN_ENTRIES_ENTRY_SOURCE_H_
#define DIARYGEN_ENTRIES_ENTRY_SOURCE_H_

#include <string>

namespace diarygen {

// What a new entry starts with; every text is one line, without a line end.
struct entry_draft {
  std::wstring name;       // its "%entry_name"
  std::wstring time_text;  // its "%entry_time", as entry_time_value writes it
  std::wstring title;      // its "%title"; an empty one is left out
};

// The directives of the draft, each with its value line, then one empty paragraph to write in
// ("%p", an empty line, "%p"), with LF line ends and one after the last line.
std::wstring entry_source(const entry_draft& draft);

}  // namespace diarygen

#endif  // DIARYGEN_ENTRIES_ENTRY_SOURCE_H_
