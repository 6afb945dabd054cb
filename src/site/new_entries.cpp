/*
 * Builds the list of new entries by joining one item per entry from the front of the list. Nothing
 * is sorted here, so the caller's order decides which entries count as newest.
 */
#include "site/new_entries.h"

#include "entries/entry_time.h"
#include "site/entry_fragments.h"

namespace diarygen {

std::wstring new_item(const site_settings& settings, const entry& e) {
  return L"<li class=\"new\">" + entry_link(settings, e) + entry_date_suffix(e) + L"</li>";
}

std::wstring new_entries_list(const site_settings& settings, const entry_list& entries,
                              std::uint32_t n) {
  std::wstring list;
  std::uint32_t listed = 0;
  // Stops at whichever comes first, n items or the end of the list; n of 0 gives an empty text.
  for (auto it = entries.begin(); it != entries.end() && listed < n; ++it, ++listed) {
    list += new_item(settings, *it);
  }
  return list;
}

}  // namespace diarygen
