// The small HTML fragments that describe one entry on several kinds of page: the link to its
// page, a category list item, and the header fragment (the header template filled for it).
#ifndef DIARYGEN_SITE_ENTRY_FRAGMENTS_H_
#define DIARYGEN_SITE_ENTRY_FRAGMENTS_H_

#include <string>

#include "entries/entry.h"

namespace diarygen {

// "<a href=\"" + entry_url + "\">" + entry_name + "</a>", nothing escaped.
std::wstring entry_link(const entry& e);

// A list item linking to the page of the registered category name, with suffix (empty, or a
// count in parentheses) after the name.
std::wstring category_item(const std::wstring& name, const std::wstring& suffix);

// One category item per category of e in its order, or the item of "未分類" when it has none.
std::wstring category_links(const entry& e);

// header_template with "<%entry_name>", "<%entry_time>" and "<%entry_category>" filled for e,
// in that order, so text inserted by one step is searched by the next.
std::wstring entry_header(const entry& e, const std::wstring& header_template);

}  // namespace diarygen

#endif  // DIARYGEN_SITE_ENTRY_FRAGMENTS_H_
