#include "entries/category_registry.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "host/file_read.h"
#include "host/text_file.h"
#include "text/file_name.h"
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

namespace {

// config.txt as it is now, when it no longer holds the bytes config was read from: an edit saved
// while the run went on (by hand, by an editor, by a version control pull).
std::optional<config_file> changed_since_read(const config_file& config,
                                              const std::wstring& file_name) {
  if (!config.bytes()) return std::nullopt;
  file_bytes now;
  const status read = read_file_bytes(file_name, now);
  if (read.ok() && now.view() == *config.bytes()) return std::nullopt;
  const std::wstring kept = file_name +
                            L" changed while the run went on and cannot be read now: it"
                            L" is kept as it is, without this run's new categories";
  if (!read.ok()) throw run_error(kept, file_name + L": " + from_file_name(read.reason()));
  try {
    config_file changed = config_file::of_bytes(now);
    changed.element(L"category");
    return changed;
  } catch (const run_error& e) {
    throw run_error(kept, e.lines().back());
  }
}

}  // namespace

write_outcome category_registry::save(config_file& config, const std::wstring& file_name,
                                      bool& kept_an_edit) const {
  std::vector<std::wstring> names;
  std::optional<config_file> changed = changed_since_read(config, file_name);
  kept_an_edit = changed.has_value();
  if (changed) {
    // The file's own list first, as the user left it; then what this run numbered that it lacks.
    for (const basic_xml& item : changed->element(L"category").children) names.push_back(item.text);
    config = std::move(*changed);
  }
  for (const category_info& info : by_number()) {
    if (std::find(names.begin(), names.end(), info.name) == names.end()) names.push_back(info.name);
  }
  basic_xml category(L"category");
  for (const std::wstring& name : names) {
    basic_xml item(L"item");
    item.set_text(name);
    category.add_child(std::move(item));
  }
  config.tree().child(L"category") = std::move(category);
  // config.txt holds the only record of the category numbers, so it goes to disk for certain.
  return write_text_file(config.tree().serialize(), file_name, /*durable=*/true, config.encoding());
}

}  // namespace diarygen
