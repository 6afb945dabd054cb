// The category registry: category name to a stable number (its position in config.txt's
// category list) and the count of this run's entries in it.
#ifndef DIARYGEN_ENTRIES_CATEGORY_REGISTRY_H_
#define DIARYGEN_ENTRIES_CATEGORY_REGISTRY_H_

#include <string>
#include <vector>

#include "config/basic_xml.h"
#include "entries/entry.h"

namespace diarygen {

// The category of entries that name none.
extern const wchar_t* const kUncategorized;  // "未分類"

struct category_info {
  std::wstring name;
  int number = 0;
  int entry_count = 0;
};

// Registers the texts of the children of config's "category" element, in document order.
void load_categories(const basic_xml& config);

// Registers name with the next free number if it is new, then adds amount to its count.
void add_to_category(const std::wstring& name, int amount);

// Counts e once in each of its categories, or in kUncategorized when it has none.
void count_entry_categories(const entry& e);

// The number of a registered name; throws std::out_of_range
// "Unable to find key in unordered_map." for any other.
int category_number(const std::wstring& name);

// Every registered category: element i has number i.
std::vector<category_info> categories_by_number();

// Every registered category in ascending code-unit order of name.
std::vector<category_info> categories_by_name();

// Replaces config's "category" element by one "item" per category in number order and writes
// the tree to file_name.
void save_categories(basic_xml& config, const std::wstring& file_name);

// Forgets every category (for tests).
void clear_categories();

}  // namespace diarygen

#endif  // DIARYGEN_ENTRIES_CATEGORY_REGISTRY_H_
