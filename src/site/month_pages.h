// The month list shown on every page, and one page per calendar month that has entries,
// listing the header fragments of its entries newest first.
#ifndef DIARYGEN_SITE_MONTH_PAGES_H_
#define DIARYGEN_SITE_MONTH_PAGES_H_

#include <string>

#include "config/site_settings.h"
#include "entries/entry_collection.h"
#include "site/entry_fragments.h"
#include "site/page_jobs.h"
#include "site/page_template.h"
#include "site/run_context.h"

namespace diarygen {

// The item of one month: a link to its page showing year + "年" + month + "月 (" + count + ")".
std::wstring month_item(const site_settings& settings, int year, int month, int count);

// One month item per run of consecutive entries with the same local year and month, in list
// order.
std::wstring month_list(const site_settings& settings, const entry_list& entries);

// Adds to jobs the page of every month run below out, newest first: titled year + "年" + month +
// "月　アーカイブ", with the header fragments of the run's entries (headers, made once for the
// run).
void add_month_pages(const run_context& run, const page_template& archive_template,
                     const entry_headers& headers, const std::wstring& out,
                     const entry_list& entries, page_jobs& jobs);

}  // namespace diarygen

#endif  // DIARYGEN_SITE_MONTH_PAGES_H_
