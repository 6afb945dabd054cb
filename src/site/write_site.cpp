#include "site/write_site.h"

#include "site/category_pages.h"
#include "site/entry_fragments.h"
#include "site/entry_pages.h"
#include "site/feed.h"
#include "site/month_pages.h"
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
  entry_headers headers(run, entries, t.header->text);
  if (t.archive) {
    write_category_pages(run, *t.archive, headers, out, entries);
    write_month_pages(run, *t.archive, headers, out, entries);
  }
  if (t.entry) write_entry_pages(run, *t.entry, headers, out, entries, index_auto);
}

}  // namespace diarygen
