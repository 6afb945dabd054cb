#include "entries/entry_collection.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entries/entry_parser.h"
#include "entries/entry_time.h"
#include "fs/folders.h"
#include "host/file_system.h"
#include "host/job_threads.h"
#include "host/local_time.h"
#include "text/file_name.h"
#include "text/plain_paths.h"
#include "text/run_error.h"

namespace diarygen {

namespace {

using listed_entry = fs::listed_entry;

// The kind the listing gave saves a look-up for every file and folder; a link is looked up.
host::entry_kind kind_of(const listed_entry& entry) {
  return entry.kind == host::entry_kind::unknown ? fs::kind_of(entry.item) : entry.kind;
}

// Links can lead to one folder by many paths, and the folder is walked once for each. A few
// links in each of a chain of folders make the paths to its end a power of the chain's length,
// so the walk is ended when one folder is reached more often than any diary would link it: the
// whole walk then costs at most that many times a walk of every folder once.
constexpr unsigned kMostWalksOfOneFolder = 100;

[[noreturn]] void throw_too_many_paths(const path& folder) {
  throw run_error(L"too many paths to one folder, more than " +
                  std::to_wstring(kMostWalksOfOneFolder) + L" through links, folder=" +
                  folder.text());
}

// A file of the walk, to be read as an entry.
struct listed_file {
  path file;
  host::entry_kind kind;
};

// The depth-first walk, which lists the files to read in their order. A folder already on the
// path from the root down to the folder being walked is not entered again, which cuts every loop
// of links; a folder reached again by another path is walked again, as its entries have other
// names there.
class folder_walk {
 public:
  folder_walk(const path& input_folder, std::vector<listed_file>& files)
      : input_folder_(input_folder), files_(files) {
    enter_input_folder_and_above();
  }

  void collect(std::vector<listed_entry> items) {
    for (listed_entry& entry : items) {
      const std::wstring_view name = entry.item.leaf_text();
      if (is_hidden_name(name)) continue;
      const host::entry_kind kind = kind_of(entry);
      if (kind == host::entry_kind::folder) {
        // A folder lists as itself (see list_folder).
        walk_folder(fs::complete_path(entry.item));
      } else if (!is_editor_leftover(name)) {
        files_.push_back({std::move(entry.item), kind});
      }
    }
  }

 private:
  struct folder_state {
    bool on_path = false;
    unsigned walks = 0;
  };

  void walk_folder(const path& folder) {
    host::folder_identity identity;
    // A folder whose identity cannot be found out is walked: listing it raises the host's error.
    if (!host::identity_of(folder.text(), identity).ok()) {
      collect(fs::list_folder_entries(folder));
      return;
    }
    folder_state& state = folders_[identity];
    if (state.on_path) return;
    if (++state.walks > kMostWalksOfOneFolder) throw_too_many_paths(folder);
    state.on_path = true;
    collect(fs::list_folder_entries(folder));
    state.on_path = false;
  }

  // The input folder and every real folder above it stay on the path: those above hold the
  // input folder, so a link up to one of them leads back into the walk, and their other files
  // (the templates, config.txt) are not entries. The kernel resolves each "..", links included.
  void enter_input_folder_and_above() {
    path folder = input_folder_;
    for (;;) {
      host::folder_identity identity;
      // The root is its own parent, which ends the climb.
      if (!host::identity_of(folder.text(), identity).ok()) return;
      folder_state& state = folders_[identity];
      if (state.on_path) return;
      state.on_path = true;
      folder /= L"..";
    }
  }

  const path& input_folder_;
  std::vector<listed_file>& files_;
  std::map<host::folder_identity, folder_state> folders_;
};

// A FIFO, a device or a socket is never opened: it could block, and is no entry. A file too
// large for the memory left ends the run naming it, rather than as the bare "std::bad_alloc"
// of the library.
void read_entry(entry_reader& reader, reporter& report, local_time_reader& times,
                const path& input_folder, const listed_file& listed, entry& e) {
  const path& file = listed.file;
  if (listed.kind == host::entry_kind::other) {
    throw run_error(kOpenInputFailure + file.text(), file.text() + L": Not a regular file");
  }
  try {
    reader.parse(report, times, input_folder, file, e);
  } catch (const std::bad_alloc&) {
    throw run_error(L"std::bad_alloc", file.text() + L": not enough memory to read this entry");
  }
}

// Entries one job reads, one after another: enough that taking a job costs little beside them,
// few enough that the threads share the files out evenly.
constexpr std::size_t kEntriesPerJob = 32;

// The entry files of the page address below input_folder, in their folder's listing order:
// the files of that folder whose names with the extension html are the page's.
std::vector<std::wstring> sources_of(const path& input_folder, const std::wstring& address) {
  const path page(address);
  const path folder = page.has_branch() ? input_folder / page.branch() : input_folder;
  std::vector<std::wstring> sources;
  for (const listed_entry& entry : fs::list_folder_entries(folder)) {
    const std::wstring name = entry.item.leaf().text();
    if (is_hidden_name(name) || is_editor_leftover(name) ||
        kind_of(entry) != host::entry_kind::file) {
      continue;
    }
    if (path(name).replace_extension(L"html") == page.leaf()) sources.push_back(entry.item.text());
  }
  return sources;
}

// Two files whose names differ in the extension alone (a.txt and a.md) make one page, which the
// later would write over the earlier's: the run ends, naming both.
// page_hashes: a hash of each entry's page, made where the entry was read, so that the pages
// themselves, which lie far apart, are looked at only when two hash alike.
void require_a_page_each(const path& input_folder, const entry_list& entries,
                         std::vector<std::size_t> page_hashes) {
  if constexpr (!kPlainPaths) {
    std::sort(page_hashes.begin(), page_hashes.end());
    if (std::adjacent_find(page_hashes.begin(), page_hashes.end()) == page_hashes.end()) return;
  }
  std::vector<std::wstring_view> pages;
  pages.reserve(entries.size());
  for (const entry& e : entries) pages.push_back(e.entry_path);
  std::sort(pages.begin(), pages.end());
  // Of the pages two entries make, the first in sorted order is named.
  const auto twice = std::adjacent_find(pages.begin(), pages.end());
  if (twice == pages.end()) return;
  const std::wstring page(*twice);
  std::vector<std::wstring> where;
  for (const std::wstring& source : sources_of(input_folder, page)) {
    where.push_back(source + L": its page is " + page);
  }
  if (!where.empty()) where.back() += where.size() > 1 ? L" too; rename one of them" : L"";
  throw run_error(L"two entries make one page, page=" + page, std::move(where));
}

// Moves each entry to its place, order[k].second being the one that goes to place k: along
// each cycle of the order, one entry held aside.
void put_in_order(entry_list& entries, const std::vector<std::pair<std::int64_t, size_t>>& order) {
  std::vector<bool> placed(entries.size(), false);
  for (size_t start = 0; start < entries.size(); ++start) {
    if (placed[start]) continue;
    placed[start] = true;
    if (order[start].second == start) continue;
    entry held = std::move(entries[start]);
    size_t at = start;
    for (size_t from = order[at].second; from != start; from = order[at].second) {
      entries[at] = std::move(entries[from]);
      placed[from] = true;
      at = from;
    }
    entries[at] = std::move(held);
  }
}

}  // namespace

void collect_entries(reporter& report, const site_settings& settings, const path& input_folder,
                     const std::vector<path>& items, entry_list& entries, job_threads& threads) {
  std::vector<listed_entry> listed;
  listed.reserve(items.size());
  for (const path& item : items) listed.push_back({item, host::entry_kind::unknown});
  // The walk ends where a folder cannot be listed; the entries listed before are read, and the
  // error comes after theirs, as it would in a walk that read each as it came.
  std::vector<listed_file> files;
  std::exception_ptr walk_error;
  try {
    folder_walk(input_folder, files).collect(listed);
  } catch (...) {
    walk_error = std::current_exception();
  }

  // Each entry is read on some thread into its place, its messages recorded and its time found
  // when they are replayed in the walk's order: what a one-thread run prints, in its order. A
  // job's entries are replayed once it and the jobs before it have ended, while later ones are
  // read. The first entry that ends the run ends it here, and later entries' messages are never
  // shown.
  entries.resize(files.size());
  std::vector<report_log> logs(files.size());
  std::vector<std::exception_ptr> errors(files.size());
  std::vector<std::size_t> page_hashes(files.size());
  local_time_reader times;
  const item_jobs split{files.size(), kEntriesPerJob};
  std::exception_ptr ended_by;  // what ended the run: an entry's error, or the replay's own
  const auto replay = [&](std::size_t job) {
    try {
      for (std::size_t i = split.first(job); i < split.end(job) && !ended_by; ++i) {
        logs[i].replay(report);
        ended_by = errors[i];
      }
    } catch (...) {
      ended_by = std::current_exception();
    }
  };
  run_jobs_in_order(
      split.jobs(), threads,
      [&](std::size_t job, const std::atomic<bool>& stop) {
        entry_reader reader(settings);
        for (std::size_t i = split.first(job); i < split.end(job) && !stop; ++i) {
          reporter recording(logs[i]);
          try {
            read_entry(reader, recording, times, input_folder, files[i], entries[i]);
            page_hashes[i] = std::hash<std::wstring>{}(entries[i].entry_path);
          } catch (...) {
            errors[i] = std::current_exception();
            return;
          }
        }
      },
      replay);
  if (ended_by) std::rethrow_exception(ended_by);
  // Only entries that were reported on leave something in their logs: when none was, waking the
  // threads to free them would cost more than freeing them here.
  if (std::any_of(logs.begin(), logs.end(), [](const report_log& log) { return !log.empty(); })) {
    release_on_threads(logs, threads);
  }
  if (walk_error) std::rethrow_exception(walk_error);

  require_a_page_each(input_folder, entries, std::move(page_hashes));
  for (entry& e : entries) find_local_time(e);
  // Entries are large to move: their order is found first, on their times side by side, and
  // each is then moved once, within the list (a second list would be fresh memory to fault in).
  std::vector<std::pair<std::int64_t, size_t>> order(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) order[i] = {entries[i].entry_time, i};
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  put_in_order(entries, order);
}

}  // namespace diarygen
