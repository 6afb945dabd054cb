// The collection of all entries of a run: every file below the input folder parsed into an
// entry, ordered newest first.
#ifndef DIARYGEN_ENTRIES_ENTRY_COLLECTION_H_
#define DIARYGEN_ENTRIES_ENTRY_COLLECTION_H_

#include <vector>

#include "entries/entry.h"
#include "fs/path.h"
#include "host/reporter.h"

namespace diarygen {

// All entries of a run, newest first; entries of equal time in collection order.
using entry_list = std::vector<entry>;

// Walks items (a listing of input_folder) depth first: a folder's files are parsed at the
// folder's place in its parent's listing, each file with parse_entry(input_folder, file), and
// appended to entries. Each real folder is walked once, so a link back up the tree ends there;
// the folders above input_folder count as walked, so a link up to one of them is not followed.
// Then sorts entries stably, newest first. Syntax and file-system errors pass to the caller.
void collect_entries(reporter& report, const path& input_folder, const std::vector<path>& items,
                     entry_list& entries);

}  // namespace diarygen

#endif  // DIARYGEN_ENTRIES_ENTRY_COLLECTION_H_
