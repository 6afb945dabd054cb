// The files an earlier run wrote that this run no longer makes: the pages of entries deleted or
// renamed, of categories and months left empty, an index.html no longer made. Kept, they would
// be served and published for ever.
#ifndef DIARYGEN_SITE_STALE_FILES_H_
#define DIARYGEN_SITE_STALE_FILES_H_

#include "site/run_context.h"
#include "site/written_files.h"

namespace diarygen {

// Removes through run's files every file of last that made does not hold, each reported, and
// the folders below the output folder that the removals left empty, up to the output folder
// (which stays, as do its category and month folders). A file that is gone already is no
// failure; one that cannot be removed is added to made, so that the next run tries again.
void remove_stale_files(run_context& run, const written_files& last, written_files& made);

}  // namespace diarygen

#endif  // DIARYGEN_SITE_STALE_FILES_H_
