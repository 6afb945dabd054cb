// The small HTML fragments that describe one entry on several kinds of page: the link to its
// page, a category list item, and the header fragment (the header template filled for it).
#ifndef DIARYGEN_SITE_ENTRY_FRAGMENTS_H_
#define DIARYGEN_SITE_ENTRY_FRAGMENTS_H_

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "entries/entry.h"
#include "entries/entry_collection.h"
#include "site/run_context.h"
#include "text/encoded_text.h"

namespace diarygen {

// "<a href=\"" + entry_url + "\">" + entry_name + "</a>", nothing escaped.
std::wstring entry_link(const site_settings& settings, const entry& e);
// Appends entry_link(settings, e) to out, whose room for it entry_link_size says (most often:
// an address to be escaped takes more).
void append_entry_link(const site_settings& settings, const entry& e, std::wstring& out);
size_t entry_link_size(const site_settings& settings, const entry& e);

// Appends to out a list item linking to the page of the registered category name, with suffix
// (empty, or a count in parentheses) after the name; throws run_error, out unchanged, for a name
// that is not registered.
void append_category_item(const run_context& run, const std::wstring& name,
                          const std::wstring& suffix, std::wstring& out);

// One category item per category of e in its order, or the item of "未分類" when it has none.
std::wstring category_links(const run_context& run, const entry& e);

// header_template with "<%entry_name>", "<%entry_time>" and "<%entry_category>" filled for e,
// in that order, so text inserted by one step is searched by the next.
std::wstring entry_header(const run_context& run, const entry& e,
                          const std::wstring& header_template);

// The header fragments of a run's entries, each made by entry_header once and kept in the disk
// form of pages in encoding (encoding_to_keep), as the category, month and entry pages all show
// them. The list must stay as it is while headers are asked for.
class entry_headers {
 public:
  // Headers yet to be made.
  explicit entry_headers(const entry_list& entries) : entries_(entries) {}

  // Makes every header on the run's threads, and beside (run_jobs) meanwhile: the adding of the
  // pages, which only refer to their headers.
  void make(run_context& run, const std::wstring& header_template, text_encoding encoding,
            const std::function<void()>& beside = nullptr);

  // entry_header(e, header_template). e must be one of the list's entries (itself, not a copy):
  // pages show the headers of the entries they list.
  const encoded_text& of(const entry& e) const {
    return headers_[static_cast<size_t>(&e - entries_.data())];
  }

 private:
  const entry_list& entries_;
  std::vector<encoded_text> headers_;  // by position in the list
};

}  // namespace diarygen

#endif  // DIARYGEN_SITE_ENTRY_FRAGMENTS_H_
