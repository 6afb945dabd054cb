// The category list shown on every page, and one page per category that has entries in this
// run, listing the header fragments of its entries newest first.
#ifndef DIARYGEN_SITE_CATEGORY_PAGES_H_
#define DIARYGEN_SITE_CATEGORY_PAGES_H_

#include <string>

#include "entries/entry_collection.h"
#include "site/entry_fragments.h"
#include "site/page_jobs.h"
#include "site/page_template.h"
#include "site/run_context.h"

namespace diarygen {

// A category item with " (" + entry count + ")" for every category with entries, in ascending
// code-unit order of the names.
std::wstring category_list(const run_context& run);

// Whether e is shown on the page of name: for "未分類" only entries without categories, for
// any other name the entries that list it.
bool entry_in_category(const entry& e, const std::wstring& name);

// Adds to jobs the page of every category with entries, in number order, below out: the archive
// template titled "カテゴリー " + name, the header fragments of the entries in the category
// (headers, made once for the run), and HTML comments for the newer and older links.
void add_category_pages(const run_context& run, const page_template& archive_template,
                        const entry_headers& headers, const std::wstring& out,
                        const entry_list& entries, page_jobs& jobs);

}  // namespace diarygen

#endif  // DIARYGEN_SITE_CATEGORY_PAGES_H_
