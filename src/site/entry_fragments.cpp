#include "site/entry_fragments.h"

#include "entries/category_registry.h"
#include "entries/entry_time.h"
#include "platform/placeholder.h"
#include "site/page_address.h"

namespace diarygen {

std::wstring entry_link(const entry& e) {
  return L"<a href=\"" + entry_url(e) + L"\">" + e.entry_name + L"</a>";
}

std::wstring category_item(const std::wstring& name, const std::wstring& suffix) {
  return L"<li class=\"category\"><a href=\"" + category_url(name) + L"\">" + name + suffix +
         L"</a></li>";
}

std::wstring category_links(const entry& e) {
  if (e.entry_category.empty()) return category_item(kUncategorized, L"");
  std::wstring links;
  for (const std::wstring& name : e.entry_category) links += category_item(name, L"");
  return links;
}

std::wstring entry_header(const entry& e, const std::wstring& header_template) {
  std::wstring fragment = header_template;
  replace_placeholder(fragment, L"<%entry_name>", entry_link(e));
  replace_placeholder(fragment, L"<%entry_time>", entry_time_text(e));
  replace_placeholder(fragment, L"<%entry_category>", category_links(e));
  return fragment;
}

}  // namespace diarygen
