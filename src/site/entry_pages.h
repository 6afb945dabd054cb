// One page per entry, with links to the next newer and the next older entry, and the front
// page "index.html": the newest entry's page titled with the site name.
#ifndef DIARYGEN_SITE_ENTRY_PAGES_H_
#define DIARYGEN_SITE_ENTRY_PAGES_H_

#include <string>

#include "entries/entry_collection.h"
#include "site/entry_fragments.h"

namespace diarygen {

// "<li class=\"newer\">Newer: " + an anchor to e titled "previous page" around e's entry link,
// or the empty text without e.
std::wstring newer_item(const entry* e);

// "<li class=\"older\">Older: " + an anchor to e titled "next page" around e's entry link, or
// the empty text without e.
std::wstring older_item(const entry* e);

// Writes e's page below out (creating its folders), linked to newer and older (either may be
// absent); with write_index, writes "index.html" first, titled with site_name. A page address
// that would lead outside out is not written: it is reported like a page that cannot be opened.
void write_entry_page(const entry& e, const entry* newer, const entry* older,
                      const std::wstring& entry_template, const std::wstring& header_template,
                      const std::wstring& out, bool write_index);

// Writes every entry's page, newest first, and with index_auto the index page just before the
// newest entry's page. The list is consumed: only its oldest entry is left afterwards.
void write_entry_pages(const std::wstring& entry_template, const std::wstring& header_template,
                       const std::wstring& out, entry_list& entries, bool index_auto);
// The same with the headers of entries made once for the run; they are not to be asked for
// afterwards, as the list has changed.
void write_entry_pages(const std::wstring& entry_template, entry_headers& headers,
                       const std::wstring& out, entry_list& entries, bool index_auto);

}  // namespace diarygen

#endif  // DIARYGEN_SITE_ENTRY_PAGES_H_
