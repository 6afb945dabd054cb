// One page per entry, with links to the next newer and the next older entry, and the front
// page "index.html": the newest entry's page titled with the site name.
#ifndef DIARYGEN_SITE_ENTRY_PAGES_H_
#define DIARYGEN_SITE_ENTRY_PAGES_H_

#include <string>

#include "config/site_settings.h"
#include "entries/entry_collection.h"
#include "site/entry_fragments.h"
#include "site/page_jobs.h"
#include "site/page_template.h"
#include "site/run_context.h"

namespace diarygen {

// "<li class=\"newer\">Newer: " + an anchor to e titled "previous page" around e's entry link,
// or the empty text without e.
std::wstring newer_item(const site_settings& settings, const entry* e);

// "<li class=\"older\">Older: " + an anchor to e titled "next page" around e's entry link, or
// the empty text without e.
std::wstring older_item(const site_settings& settings, const entry* e);

// Adds to jobs every entry's page below out (creating its folders), newest first, each linked to
// the next newer and older entry, and with index_auto "index.html" just before the newest entry's
// page, titled with site_name. A page address that would lead outside out is not written: it is
// reported like a page that cannot be opened. The page of an undecodable entry is not written,
// nor the index page when it is the newest: their old files stay. headers are made once for the
// run.
void add_entry_pages(const run_context& run, const page_template& entry_template,
                     const entry_headers& headers, const std::wstring& out,
                     const entry_list& entries, bool index_auto, page_jobs& jobs);

}  // namespace diarygen

#endif  // DIARYGEN_SITE_ENTRY_PAGES_H_
