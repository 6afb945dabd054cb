// Every page of a run and the feed, in their one order: the feed, the category pages, the month
// pages, then the entry pages and index.html.
#ifndef DIARYGEN_SITE_WRITE_SITE_H_
#define DIARYGEN_SITE_WRITE_SITE_H_

#include "config/config_file.h"
#include "entries/entry_collection.h"
#include "site/run_context.h"
#include "site/site_layout.h"

namespace diarygen {

// Reads the templates and writes the site below layout's output folder from entries (counted
// into the run's registry already), index.html when index_auto. The pages of a template that
// cannot be read, or that show the header when it cannot, are not written, so their old files
// stay. Then removes the files the last run's list (site/written_files.h) holds and this run
// did not make, and writes this run's list. layout receives the encodings the templates write
// pages in.
void write_site(run_context& run, const config_file& config, const entry_list& entries,
                bool index_auto, site_layout& layout);

}  // namespace diarygen

#endif  // DIARYGEN_SITE_WRITE_SITE_H_
