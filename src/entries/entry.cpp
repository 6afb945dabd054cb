/*
 * Keeps an entry's categories distinct and picks its shown title.
 */
#include "entries/entry.h"

#include <algorithm>

namespace diarygen {

bool add_category(entry& e, const std::wstring& name) {
  // Case counts: "Art" and "art" both stay.
  if (std::find(e.entry_category.begin(), e.entry_category.end(), name) != e.entry_category.end()) {
    return false;
  }
  e.entry_category.push_back(name);
  return true;
}

const std::wstring& display_title(const entry& e) {
  // Refers into e, so it must not outlive e.
  return e.title.empty() ? e.entry_name : e.title;
}

}  // namespace diarygen
