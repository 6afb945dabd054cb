/*
 * Builds HTML fragments by appending to a caller's string. entry_header puts the link, the time
 * and the category items into its own copy of the template. make runs it over the whole list on
 * the run's threads and keeps each result at its entry's position, where a lookup by the entry's
 * address finds it. The kept texts are ready once make has returned.
 */
#include "site/entry_fragments.h"

#include <atomic>
#include <utility>

#include "entries/category_registry.h"
#include "entries/entry_time.h"
#include "host/job_threads.h"
#include "site/page_address.h"
#include "template/placeholder.h"

namespace diarygen {

void append_entry_link(const site_settings& settings, const entry& e, std::wstring& out) {
  out += L"<a href=\"";
  append_page_url(settings, e.entry_path, out);
  out += L"\">";
  out += e.entry_name;
  out += L"</a>";
}

size_t entry_link_size(const site_settings& settings, const entry& e) {
  // The 15 counts the markup: 9 characters before the address, 2 between it and the name, 4 after.
  return settings.home_addr.size() + e.entry_path.size() + e.entry_name.size() + 15;
}

std::wstring entry_link(const site_settings& settings, const entry& e) {
  std::wstring link;
  link.reserve(entry_link_size(settings, e));
  append_entry_link(settings, e, link);
  return link;
}

void append_category_item(const run_context& run, const std::wstring& name,
                          const std::wstring& suffix, std::wstring& out) {
  // Looked up before out is touched: an unregistered name throws here, and the caller's text keeps
  // no half-written item.
  const std::wstring url = category_url(run, name);
  out += L"<li class=\"category\"><a href=\"";
  out += url;
  out += L"\">";
  out += name;
  out += suffix;
  out += L"</a></li>";
}

std::wstring category_links(const run_context& run, const entry& e) {
  std::wstring links;
  if (e.entry_category.empty()) {
    // This name must be registered too, or an entry without categories throws.
    append_category_item(run, kUncategorized, L"", links);
    return links;
  }
  for (const std::wstring& name : e.entry_category) append_category_item(run, name, L"", links);
  return links;
}

std::wstring entry_header(const run_context& run, const entry& e,
                          const std::wstring& header_template) {
  // Made once: every header would otherwise make the placeholder texts again.
  static const std::wstring kName = L"<%entry_name>";
  static const std::wstring kTime = L"<%entry_time>";
  static const std::wstring kCategory = L"<%entry_category>";
  std::wstring fragment = header_template;
  replace_placeholder(fragment, kName, entry_link(run.settings, e), run.settings.reading);
  replace_placeholder(fragment, kTime, entry_time_text(e), run.settings.reading);
  replace_placeholder(fragment, kCategory, category_links(run, e), run.settings.reading);
  return fragment;
}

void entry_headers::make(run_context& run, const std::wstring& header_template,
                         text_encoding encoding, const std::function<void()>& beside) {
  // Sized before the jobs start, so that they only assign to separate elements and need no lock;
  // growing the vector meanwhile would move elements under other threads.
  headers_.resize(entries_.size());
  const text_encoding kept = encoding_to_keep(encoding);
  // Enough headers to a job that taking one costs nothing beside making them.
  const item_jobs split{entries_.size(), 256};
  run_throwing_jobs(
      split.jobs(), run.threads,
      [&](size_t job, const std::atomic<bool>&) {
        for (size_t i = split.first(job); i < split.end(job); ++i) {
          headers_[i] = encoded_text(entry_header(run, entries_[i], header_template), kept);
        }
      },
      beside);
}

}  // namespace diarygen
