// The header fragments of a run, each made once and shared by the category, month and entry
// pages, so that a run costs one fragment per entry rather than one per page it appears on.
#ifndef DIARYGEN_SITE_HEADER_MEMO_H_
#define DIARYGEN_SITE_HEADER_MEMO_H_

#include <string>

#include "entries/entry.h"

namespace diarygen {

// entry_header(e, header_template), remembered under the exact texts it inserts (link, time
// text and category links), so a remembered fragment is always the one entry_header would
// make now. The reference stays valid until the next call with another template or until
// forget_entry_headers.
const std::wstring& shared_entry_header(const entry& e, const std::wstring& header_template);

// Releases every remembered fragment.
void forget_entry_headers();

}  // namespace diarygen

#endif  // DIARYGEN_SITE_HEADER_MEMO_H_
