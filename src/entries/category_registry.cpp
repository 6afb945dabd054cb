#include "entries/category_registry.h"

#include <algorithm>
#include <cstddef>

#include "host/text_file.h"
#include "text/run_error.h"

namespace diarygen {

const wchar_t* const kUncategorized = L"\u672a\u5206\u985e";

namespace {

// A name as UTF-16 code units, the order the category views sort by: a character beyond
// U+FFFF counts as its surrogate pair, so it sorts before U+E000 to U+FFFF.
std::u16string utf16_units(const std::wstring& name) {
  std::u16string units;
  units.reserve(name.size());
  for (const wchar_t c : name) {
    const auto code = static_cast<char32_t>(c);
    if (code > 0xFFFF && code <= 0x10FFFF) {
      units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(code));
    }
  }
  return units;
}

}  // namespace

void category_registry::load(const config_file& config) {
  for (const basic_xml& item : config.element(L"category").children) add(item.text, 0);
}

void category_registry::add(const std::wstring& name, int amount) {
  const int next_number = static_cast<int>(categories_.size());
  counters& found = categories_.emplace(name, counters{next_number, 0}).first->second;
  found.entry_count += amount;
}

void category_registry::count_entry(const entry& e) {
  if (e.entry_category.empty()) {
    add(kUncategorized, 1);
    return;
  }
  for (const std::wstring& name : e.entry_category) add(name, 1);
}

int category_registry::number(const std::wstring& name) const {
  const auto found = categories_.find(name);
  if (found == categories_.end()) throw run_error(L"Unable to find key in unordered_map.");
  return found->second.number;
}

std::vector<category_info> category_registry::by_number() const {
  std::vector<category_info> categories(categories_.size());
  for (const auto& [name, counters] : categories_) {
    categories[static_cast<std::size_t>(counters.number)] =
        category_info{name, counters.number, counters.entry_count};
  }
  return categories;
}

std::vector<category_info> category_registry::by_name() const {
  std::vector<std::pair<std::u16string, category_info>> keyed;
  keyed.reserve(categories_.size());
  for (const auto& [name, counters] : categories_) {
    keyed.emplace_back(utf16_units(name),
                       category_info{name, counters.number, counters.entry_count});
  }
  std::sort(keyed.begin(), keyed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<category_info> categories;
  categories.reserve(keyed.size());
  for (auto& [key, info] : keyed) categories.push_back(std::move(info));
  return categories;
}

write_outcome category_registry::save(config_file& config, const std::wstring& file_name) const {
  basic_xml category(L"category");
  for (const category_info& info : by_number()) {
    basic_xml item(L"item");
    item.set_text(info.name);
    category.add_child(std::move(item));
  }
  config.tree().child(L"category") = std::move(category);
  // config.txt holds the only record of the category numbers, so it goes to disk for certain.
  return write_text_file(config.tree().serialize(), file_name, /*durable=*/true, config.encoding());
}

}  // namespace diarygen
