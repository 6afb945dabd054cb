#include "site/entry_fragments.h"

#include <utility>

#include "entries/category_registry.h"
#include "entries/entry_time.h"
#include "site/page_address.h"
#include "template/placeholder.h"

namespace diarygen {

std::wstring entry_link(const site_settings& settings, const entry& e) {
  const std::wstring url = entry_url(settings, e);
  std::wstring link;
  link.reserve(url.size() + e.entry_name.size() + 15);
  link += L"<a href=\"";
  link += url;
  link += L"\">";
  link += e.entry_name;
  link += L"</a>";
  return link;
}

std::wstring category_item(const run_context& run, const std::wstring& name,
                           const std::wstring& suffix) {
  const std::wstring url = category_url(run, name);
  std::wstring item;
  item.reserve(url.size() + name.size() + suffix.size() + 42);
  item += L"<li class=\"category\"><a href=\"";
  item += url;
  item += L"\">";
  item += name;
  item += suffix;
  item += L"</a></li>";
  return item;
}

std::wstring category_links(const run_context& run, const entry& e) {
  if (e.entry_category.empty()) return category_item(run, kUncategorized, L"");
  std::wstring links;
  for (const std::wstring& name : e.entry_category) links += category_item(run, name, L"");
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

entry_headers::entry_headers(const run_context& run, const entry_list& entries,
                             std::wstring header_template)
    : run_(run),
      entries_(entries),
      template_(std::move(header_template)),
      headers_(entries.size()) {}

const encoded_text& entry_headers::of(const entry& e) {
  std::optional<encoded_text>& header = headers_[static_cast<size_t>(&e - entries_.data())];
  if (!header) header = encoded_text(entry_header(run_, e, template_));
  return *header;
}

}  // namespace diarygen
