/*
 * Keeps header fragments in one process-wide map, keyed by the link, time and category texts of an
 * entry. A call first drops the map if the template changed, then builds the key, and runs
 * entry_header only when the key is not found. The key texts are made on every call, so a change
 * to the entry shows up as a different key.
 */
#include "site/header_memo.h"

#include <functional>
#include <unordered_map>

#include "entries/entry_time.h"
#include "site/entry_fragments.h"

namespace diarygen {

namespace {

// Everything entry_header inserts into the template; equal inputs give equal fragments.
struct header_inputs {
  std::wstring link;
  std::wstring time;
  std::wstring categories;

  bool operator==(const header_inputs& other) const {
    return link == other.link && time == other.time && categories == other.categories;
  }
};

struct header_inputs_hash {
  size_t operator()(const header_inputs& k) const {
    const std::hash<std::wstring> h;
    size_t seed = h(k.link);
    for (const std::wstring* part : {&k.time, &k.categories}) {
      seed ^= h(*part) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    }
    return seed;
  }
};

struct header_memo {
  std::wstring header_template;
  std::unordered_map<header_inputs, std::wstring, header_inputs_hash> fragments;
};

// The one memo, made on first use and kept until the program ends. No lock guards it, so calls
// must not overlap.
header_memo& memo() {
  static header_memo instance;
  return instance;
}

}  // namespace

const std::wstring& shared_entry_header(const entry& e, const std::wstring& header_template) {
  header_memo& m = memo();
  // The template is not part of the key, so fragments of another one must go before the lookup.
  if (m.header_template != header_template) {
    m.fragments.clear();
    m.header_template = header_template;
  }
  header_inputs key{entry_link(e), entry_time_text(e), category_links(e)};
  const auto found = m.fragments.find(key);
  if (found != m.fragments.end()) return found->second;
  // An unordered_map does not move its elements when it grows, so references given out earlier
  // outlast this insertion.
  return m.fragments.emplace(std::move(key), entry_header(e, header_template)).first->second;
}

void forget_entry_headers() {
  header_memo& m = memo();
  m.fragments.clear();
  m.header_template.clear();
}

}  // namespace diarygen
