// The collection of all entries of a run: every file below the input folder parsed into an
// entry, ordered newest first.
#ifndef DIARYGEN_ENTRIES_ENTRY_COLLECTION_H_
#define DIARYGEN_ENTRIES_ENTRY_COLLECTION_H_

#include <optional>
#include <vector>

#include "config/site_settings.h"
#include "entries/entry.h"
#include "fs/path.h"
#include "host/job_threads.h"
#include "host/reporter.h"

namespace diarygen {

// All entries of a run, newest first; entries of equal time in collection order.
using entry_list = std::vector<entry>;

// Walks items (a listing of input_folder) depth first: a folder's files are parsed at the
// folder's place in its parent's listing, each file read by an entry_reader of settings, and
// appended to entries. Hidden names (a leading ".") are passed over, and so are files named as
// editors' backups ("~" last) and autosaves ("#" first and last). A folder already on the path
// down from the root, input_folder and the folders above it included, is not entered again, so a
// link back up the tree ends there; a folder reached by another path is walked again. A folder
// reached by more than a hundred paths ends the walk with a std::wstring naming the last. Then
// sorts entries stably, newest first. Syntax and file-system errors pass to the caller. The files
// are read on up to threads threads (host/job_threads.h); what they report comes in the order of
// the walk, as one thread reports it.
void collect_entries(reporter& report, const site_settings& settings, const path& input_folder,
                     const std::vector<path>& items, entry_list& entries, job_threads& threads);

}  // namespace diarygen

#endif  // DIARYGEN_ENTRIES_ENTRY_COLLECTION_H_
