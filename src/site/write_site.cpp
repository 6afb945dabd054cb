#include "site/write_site.h"

#include "site/category_pages.h"
#include "site/entry_fragments.h"
#include "site/entry_pages.h"
#include "site/feed.h"
#include "site/month_pages.h"
#include "site/page_jobs.h"
#include "site/templates.h"

namespace diarygen {

void write_site(run_context& run, const config_file& config, const entry_list& entries,
                bool index_auto, site_layout& layout) {
  const std::wstring& out = layout.output;
  const templates t = prepare_templates(run, config, entries);
  if (t.entry) layout.entry_pages = t.entry->encoding;
  if (t.archive) layout.archive_pages = t.archive->encoding;
  write_rss(run, out, entries, config);
  if (!t.header) return;
  // Every entry's header is shown on its category, month and entry pages: it is made once.
  const entry_headers headers(run, entries, t.header->text, run.threads);
  page_jobs jobs;
  if (t.archive) {
    add_category_pages(run, *t.archive, headers, out, entries, jobs);
    add_month_pages(run, *t.archive, headers, out, entries, jobs);
  }
  if (t.entry) add_entry_pages(run, *t.entry, headers, out, entries, index_auto, jobs);
  jobs.run(run.threads, run.report);
}

}  // namespace diarygen
