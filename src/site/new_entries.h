// The list of the newest entries shown on every page: a link and the month and day of each.
#ifndef DIARYGEN_SITE_NEW_ENTRIES_H_
#define DIARYGEN_SITE_NEW_ENTRIES_H_

#include <cstdint>
#include <string>

#include "config/site_settings.h"
#include "entries/entry_collection.h"

namespace diarygen {

// "<li class=\"new\">" + the entry link + " (MM/DD)" + "</li>".
std::wstring new_item(const site_settings& settings, const entry& e);

// The items of the first n entries of the list (all of them when there are fewer).
std::wstring new_entries_list(const site_settings& settings, const entry_list& entries,
                              std::uint32_t n);

}  // namespace diarygen

#endif  // DIARYGEN_SITE_NEW_ENTRIES_H_
