// The month list shown on every page, and one page per calendar month that has entries,
// listing the header fragments of its entries newest first.
#ifndef DIARYGEN_SITE_MONTH_PAGES_H_
#define DIARYGEN_SITE_MONTH_PAGES_H_

#include <string>

#include "entries/entry_collection.h"
#include "site/entry_fragments.h"

namespace diarygen {

// The item of one month: a link to its page showing year + "年" + month + "月 (" + count + ")".
std::wstring month_item(int year, int month, int count);

// One month item per run of consecutive entries with the same local year and month, in list
// order.
std::wstring month_list(const entry_list& entries);

// Writes the page of the run that begins at run_start, titled year + "年" + month +
// "月　アーカイブ", and gives the position just after the run (list_end when run_start is it;
// nothing is written then).
entry_list::const_iterator write_month_page(entry_list::const_iterator run_start,
                                            entry_list::const_iterator list_end,
                                            const std::wstring& archive_template,
                                            const std::wstring& header_template,
                                            const std::wstring& out);

// Writes the page of every month run below out, newest first.
void write_month_pages(const std::wstring& archive_template, const std::wstring& header_template,
                       const std::wstring& out, const entry_list& entries);
// The same with the headers of entries made once for the run.
void write_month_pages(const std::wstring& archive_template, entry_headers& headers,
                       const std::wstring& out, const entry_list& entries);

}  // namespace diarygen

#endif  // DIARYGEN_SITE_MONTH_PAGES_H_
