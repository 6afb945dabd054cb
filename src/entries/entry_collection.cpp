#include "entries/entry_collection.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "entries/entry_parser.h"
#include "fs/basic_filesystem.h"
#include "fs/host_files.h"

namespace diarygen {

namespace {

using visited_folders = std::set<host::folder_identity>;

// True unless folder was visited before. A folder whose identity cannot be told counts as new:
// listing it raises the host's error.
bool first_visit(const path& folder, visited_folders& visited) {
  const std::optional<host::folder_identity> identity = host::identity_of(folder);
  return !identity || visited.insert(*identity).second;
}

using listed_entry = filesystem::listed_entry;

// What the listing told saves a look-up for every file and folder; a link is looked up.
bool is_folder(const listed_entry& entry) {
  switch (entry.kind) {
    case host::listed_kind::file:
      return false;
    case host::listed_kind::folder:
      return true;
    case host::listed_kind::unknown:
      break;
  }
  return filesystem::is_folder(entry.item);
}

void collect_items(reporter& report, const path& input_folder,
                   const std::vector<listed_entry>& items, entry_list& entries,
                   visited_folders& visited) {
  for (const listed_entry& entry : items) {
    if (is_folder(entry)) {
      // A folder lists as itself (see list_folder).
      const path folder = filesystem::complete_path(entry.item);
      if (first_visit(folder, visited)) {
        collect_items(report, input_folder, filesystem::list_dir_entries(folder), entries, visited);
      }
    } else {
      entries.push_back(parse_entry(report, input_folder, entry.item));
    }
  }
}

// The input folder and every real folder above it count as visited: those above hold the input
// folder, so a link up to one of them leads back into the walk, and their other files (the
// templates, config.txt) are not entries. The kernel resolves each "..", links included.
void visit_input_folder_and_above(const path& input_folder, visited_folders& visited) {
  path folder = input_folder;
  for (;;) {
    const std::optional<host::folder_identity> identity = host::identity_of(folder);
    // The root is its own parent, which ends the climb.
    if (!identity || !visited.insert(*identity).second) return;
    folder /= L"..";
  }
}

}  // namespace

void collect_entries(reporter& report, const path& input_folder, const std::vector<path>& items,
                     entry_list& entries) {
  visited_folders visited;
  visit_input_folder_and_above(input_folder, visited);
  std::vector<listed_entry> listed;
  listed.reserve(items.size());
  for (const path& item : items) listed.push_back({item, host::listed_kind::unknown});
  collect_items(report, input_folder, listed, entries, visited);
  // Entries are large to move: their order is found first, and each is then moved once.
  std::vector<size_t> order(entries.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&entries](size_t a, size_t b) {
    return entries[a].entry_time > entries[b].entry_time;
  });
  entry_list newest_first;
  newest_first.reserve(entries.size());
  for (const size_t i : order) newest_first.push_back(std::move(entries[i]));
  entries = std::move(newest_first);
}

}  // namespace diarygen
