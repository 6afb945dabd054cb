// The record of one entry source file: what every page, list and the feed show of it. The
// long texts are held compactly, as a run holds every entry until its last page is written; the
// body in the form its page takes on disk.
#ifndef DIARYGEN_ENTRIES_ENTRY_H_
#define DIARYGEN_ENTRIES_ENTRY_H_

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "text/compact_text.h"
#include "text/encoded_text.h"

namespace diarygen {

// The local calendar fields of an entry's time and their offset from UTC, found once for all its
// renderings (find_local_time): the C library converts under one lock, which the threads that
// make pages would otherwise take for every page.
struct local_moment {
  std::int64_t of_time = 0;  // the entry_time they were found for
  bool found = false;
  std::tm fields{};
  long utc_offset = 0;
};

struct entry {
  std::wstring entry_path;  // page address below the output folder and home_addr, "/"-separated
  encoded_text entry_body;  // the HTML body: paragraphs and raw blocks in file order
  std::wstring entry_name;  // the text of every link to the entry
  std::wstring title;       // the page title; may be empty
  compact_text rss;         // the feed description
  std::vector<std::wstring> entry_category;  // in source order, no two equal
  std::int64_t entry_time = 0;               // seconds since 1970-01-01 00:00:00 UTC
  local_moment local_time;                   // of entry_time, once found
  // Bytes of its file decode in neither encoding: what did decode is shown where the entry is
  // listed, but its own page is not written, so that the old one stays.
  bool undecodable = false;
};

// Appends name to e's categories unless an equal name is there; true when appended.
bool add_category(entry& e, const std::wstring& name);

// title when not empty, otherwise entry_name.
const std::wstring& display_title(const entry& e);

}  // namespace diarygen

#endif  // DIARYGEN_ENTRIES_ENTRY_H_
