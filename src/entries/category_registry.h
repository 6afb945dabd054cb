// The category registry: category name to a stable number (its position in config.txt's
// category list) and the count of this run's entries in it.
#ifndef DIARYGEN_ENTRIES_CATEGORY_REGISTRY_H_
#define DIARYGEN_ENTRIES_CATEGORY_REGISTRY_H_

#include <boost/unordered_map.hpp>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "entries/entry.h"
#include "host/job_threads.h"
#include "host/reporter.h"
#include "host/text_file.h"

namespace diarygen {

// The category of entries that name none.
extern const wchar_t* const kUncategorized;  // "未分類"

struct category_info {
  std::wstring name;
  int number = 0;
  int entry_count = 0;
};

class category_registry {
 public:
  // Registers the names of the children of config's "category" element, in document order.
  void load(const config_file& config);

  // Registers name with the next free number if it is new, then adds amount to its count.
  void add(const std::wstring& name, int amount);

  // Counts each entry once in each of its categories, or in kUncategorized when it has none,
  // oldest (the last) first, so that a new name is numbered by the oldest entry that has it; on
  // up to threads threads, numbering exactly as counting them one by one does.
  void count_entries(const std::vector<entry>& entries, job_threads& threads);

  // The number of a registered name; throws run_error "Unable to find key in unordered_map."
  // for any other.
  int number(const std::wstring& name) const;

  // Every registered category: element i has number i.
  std::vector<category_info> by_number() const;

  // Every registered category in ascending code-unit order of name.
  std::vector<category_info> by_name() const;

  // Replaces config's "category" element by one "item" per category in number order and writes
  // the tree through files to file_name in the encoding config.txt was read in, forced to disk;
  // every name reads back as it is (a name with "<", ">" or a backslash at its end is written
  // escaped, and one that code page 932 cannot keep turns the file to UTF-8, said once on report).
  // When the file no longer holds what config was read from, an edit saved while the run went on,
  // it is read again and kept (kept_an_edit, said on report): its own list stays as it is, and the
  // registry's names it lacks are added after it. Throws run_error, leaving the file as it is,
  // when it cannot be read then.
  write_outcome save(file_access& files, config_file& config, const std::wstring& file_name,
                     reporter& report, bool& kept_an_edit) const;

 private:
  struct counters {
    int number = 0;
    int entry_count = 0;
  };
  boost::unordered_map<std::wstring, counters> categories_;
};

}  // namespace diarygen

#endif  // DIARYGEN_ENTRIES_CATEGORY_REGISTRY_H_
