/*
 * Cuts the entry list into runs of neighbours with the same local year and month, and makes a list
 * item or a page job from each run. Both walks go through the list once and compare neighbours
 * only, so entries of one month must stand together: a month that came back later would start a
 * second run with the same address. add_month_pages only queues work; the pages are written when
 * the caller runs the jobs.
 */
#include "site/month_pages.h"

#include <memory>
#include <utility>

#include "entries/entry_time.h"
#include "site/entry_fragments.h"
#include "site/page_address.h"
#include "site/page_file.h"
#include "site/templates.h"
#include "template/pieced_text.h"

namespace diarygen {

namespace {

struct year_month {
  int year = 0;
  int month = 0;
  bool operator==(const year_month& other) const {
    return year == other.year && month == other.month;
  }
};

year_month month_of(const entry& e) {
  year_month m;
  entry_year_month(e, m.year, m.month);
  return m;
}

}  // namespace

std::wstring month_item(const site_settings& settings, int year, int month, int count) {
  return L"<li class=\"month\"><a href=\"" + month_url(settings, year, month) + L"\">" +
         decimal_text(year) + L"年" + decimal_text(month) + L"月 (" + decimal_text(count) +
         L")</a></li>";
}

std::wstring month_list(const site_settings& settings, const entry_list& entries) {
  std::wstring list;
  int count = 0;
  year_month previous;
  for (const entry& e : entries) {
    const year_month current = month_of(e);
    // The count is 0 only before the first entry, when previous holds no month yet.
    if (count != 0 && !(current == previous)) {
      list += month_item(settings, previous.year, previous.month, count);
      count = 0;
    }
    previous = current;
    ++count;
  }
  // The loop emits a run when the next one starts, so the last run is emitted here.
  if (count != 0) list += month_item(settings, previous.year, previous.month, count);
  return list;
}

namespace {

// Adds the page of the month of the entries from run_start on; the position after them.
entry_list::const_iterator add_page_from(const run_context& run,
                                         entry_list::const_iterator run_start,
                                         entry_list::const_iterator list_end,
                                         const text_source& archive_template,
                                         text_encoding encoding, const entry_headers& headers,
                                         const std::wstring& out, page_jobs& jobs) {
  const year_month run_month = month_of(*run_start);
  // Starts on the run's own first entry, which matches its own month, so the position returned is
  // at least one further and the caller's loop ends.
  auto position = run_start;
  while (position != list_end && month_of(*position) == run_month) ++position;
  const std::wstring address = month_page_path(run_month.year, run_month.month);
  // The job runs after this function has returned. run, headers and the template are held by
  // reference and the iterators point into the entry list, so all of them must live, with the list
  // unchanged, until the jobs have run; the month, encoding and file name are copies.
  jobs.add(address, [&run, &headers, &archive_template, encoding, run_start, position, run_month,
                     file_name = output_path(out, address)](page_output& to) {
    pieced_text page(archive_template, run.settings.reading);
    page.replace_placeholder(L"<%title>", decimal_text(run_month.year) + L"年" +
                                              decimal_text(run_month.month) + L"月　アーカイブ");
    // Month pages have no links to newer or older pages, so both placeholders are replaced by
    // nothing.
    page.replace_placeholder(L"<%newer_li>", L"");
    page.replace_placeholder(L"<%older_li>", L"");
    value_parts items;
    for (auto it = run_start; it != position; ++it) items.add(headers.of(*it));
    page.replace_placeholder(L"<%entry>", std::move(items));
    write_page(to, page, file_name, encoding);
  });
  return position;
}

}  // namespace

void add_month_pages(const run_context& run, const page_template& archive_template,
                     const entry_headers& headers, const std::wstring& out,
                     const entry_list& entries, page_jobs& jobs) {
  // One prepared template serves every page job, which refers to it after this function returns; a
  // local object would be gone by then.
  const text_source& shared_template = jobs.share(
      make_template(archive_template.text, archive_placeholders(), archive_template.encoding));
  // Without entries there are no pages, so no folder is asked for either.
  if (!entries.empty()) {
    jobs.add(std::wstring(kMonthFolder) + L"/",
             [out](page_output& to) { make_page_folder(to.files, out, kMonthFolder); });
  }
  auto position = entries.begin();
  while (position != entries.end()) {
    position = add_page_from(run, position, entries.end(), shared_template,
                             archive_template.encoding, headers, out, jobs);
  }
}

}  // namespace diarygen
