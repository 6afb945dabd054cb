#include "site/write_site.h"

#include <optional>
#include <string>

#include "site/category_pages.h"
#include "site/entry_fragments.h"
#include "site/entry_pages.h"
#include "site/feed.h"
#include "site/month_pages.h"
#include "site/page_address.h"
#include "site/page_jobs.h"
#include "site/stale_files.h"
#include "site/templates.h"

namespace diarygen {

namespace {

// The pages of the last run whose writer did not run, its template unreadable: their old files
// stay, so they stay on the list.
void keep_pages_not_written(run_context& run, const written_files& last, const templates& t,
                            const std::wstring& feed_address) {
  const bool archive_written = t.header && t.archive;
  const bool entries_written = t.header && t.entry;
  const bool feed_written = run.written.holds(feed_address);
  run.written.add_from(last, [&](const std::wstring& address) {
    if (address == feed_address) return !feed_written;
    return is_archive_page(address) ? !archive_written : !entries_written;
  });
}

// last: the last run's list, whose records let a page still as it was be skipped unread.
void write_pages(run_context& run, const config_file& config, const entry_list& entries,
                 bool index_auto, const templates& t, const std::wstring& out,
                 const written_files* last) {
  write_rss(run, out, entries, config);
  if (!t.header) return;
  // Every entry's header is shown on its category, month and entry pages: it is made once, in
  // the encoding of the archive pages, which show it on its month's page and each category's.
  const text_encoding pages = t.archive ? t.archive->encoding
                              : t.entry ? t.entry->encoding
                                        : text_encoding::cp932;
  entry_headers& headers = held_to_end(run.done_with, entry_headers(entries));
  page_jobs jobs;
  // The pages' writers are added while the threads make the headers they refer to.
  headers.make(run, t.header->text, pages, [&] {
    if (t.archive) {
      add_category_pages(run, *t.archive, headers, out, entries, jobs);
      add_month_pages(run, *t.archive, headers, out, entries, jobs);
    }
    if (t.entry) add_entry_pages(run, *t.entry, headers, out, entries, index_auto, jobs);
  });
  jobs.run(run.threads, run.files, run.report, run.written, last, run.done_with);
}

}  // namespace

void write_site(run_context& run, const config_file& config, const entry_list& entries,
                bool index_auto, site_layout& layout) {
  const std::wstring& out = layout.output;
  const last_written_files& last = held_to_end(run.done_with, read_written_files(run.report, out));
  run.written = written_files(out);
  const templates t = prepare_templates(run, config, entries);
  if (t.entry) layout.entry_pages = t.entry->encoding;
  if (t.archive) layout.archive_pages = t.archive->encoding;
  const std::optional<written_files>& before =
      held_to_end(run.done_with, list_of(out, last, run.threads));
  // Records are vouched for by the stamp of the list that holds them.
  const written_files* records = before && last.stamp ? &*before : nullptr;
  write_pages(run, config, entries, index_auto, t, out, records);
  // A run that made the files of the last list, and no other, has nothing to remove or note.
  std::string list = run.written.bytes();
  if (last.bytes && last.bytes->view() != list) {
    if (before) {
      keep_pages_not_written(run, *before, t, config.setting(L"rss"));
      remove_stale_files(run, *before, run.written);
      list = run.written.bytes();
    } else {
      warn_of_unread_list(run.report, out);
    }
  }
  save_written_files(run.files, run.report, run.written, list, last,
                     records && !records->trusts_every_record());
}

}  // namespace diarygen
