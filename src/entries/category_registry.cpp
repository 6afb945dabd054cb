#include "entries/category_registry.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "host/file_read.h"
#include "host/job_threads.h"
#include "host/text_file.h"
#include "text/codec.h"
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

namespace {

// An item whose name would not read back as it is written ("<", ">", a backslash at its end) is
// marked and written with a backslash before each of "<", ">" and backslash; an item without the
// mark is its text as written, as config.txt has always held it.
const basic_xml_attribute kEscaped = {L"escaped", L"yes"};

bool is_escaped(const basic_xml& item) {
  for (const basic_xml_attribute& a : item.attributes) {
    if (a.name == kEscaped.name && a.value == kEscaped.value) return true;
  }
  return false;
}

std::wstring name_of(const basic_xml& item) {
  if (!is_escaped(item)) return item.text;
  std::wstring name;
  for (size_t i = 0; i < item.text.size(); ++i) {
    if (item.text[i] == L'\\' && i + 1 < item.text.size()) ++i;
    name += item.text[i];
  }
  return name;
}

basic_xml item_of(const std::wstring& name) {
  basic_xml item(L"item");
  if (basic_xml::reads_back_as_is(name)) {
    item.set_text(name);
    return item;
  }
  std::wstring escaped;
  for (const wchar_t c : name) {
    if (c == L'<' || c == L'>' || c == L'\\') escaped += L'\\';
    escaped += c;
  }
  item.set_text(escaped);
  item.attributes.push_back(kEscaped);
  return item;
}

}  // namespace

void category_registry::load(const config_file& config) {
  for (const basic_xml& item : config.element(L"category").children) add(name_of(item), 0);
}

void category_registry::add(const std::wstring& name, int amount) {
  const int next_number = static_cast<int>(categories_.size());
  // try_emplace makes no node, and copies no name, for a name already there.
  counters& found = categories_.try_emplace(name, counters{next_number, 0}).first->second;
  found.entry_count += amount;
}

void category_registry::count_entries(const std::vector<entry>& entries, job_threads& threads) {
  // Each job counts a run of the entries, oldest first, by name in the order the names first
  // appear in it; the runs' counts are then added in turn, oldest run first, which registers
  // the new names in the order counting every entry in turn meets them. The entries were read
  // on other threads: touching them all from one took longer than the counting.
  struct name_count {
    const std::wstring* name;
    int count;
  };
  const std::wstring uncategorized(kUncategorized);
  const item_jobs split{entries.size(), 512};
  std::vector<std::vector<name_count>> runs(split.jobs());
  run_throwing_jobs(split.jobs(), threads, [&](size_t job, const std::atomic<bool>&) {
    std::vector<name_count>& counted = runs[job];
    std::unordered_map<std::wstring_view, size_t> places;
    const auto count = [&](const std::wstring& name) {
      const auto [place, added] = places.try_emplace(name, counted.size());
      if (added) counted.push_back({&name, 0});
      ++counted[place->second].count;
    };
    for (size_t i = split.first(job); i < split.end(job); ++i) {
      const entry& e = entries[entries.size() - 1 - i];
      if (e.entry_category.empty()) count(uncategorized);
      for (const std::wstring& name : e.entry_category) count(name);
    }
  });
  for (const std::vector<name_count>& counted : runs) {
    for (const name_count& c : counted) add(*c.name, c.count);
  }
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

write_outcome category_registry::save(file_access& files, config_file& config,
                                      const std::wstring& file_name, reporter& report,
                                      bool& kept_an_edit) const {
  std::vector<std::wstring> names;
  std::optional<config_file> changed = changed_since_read(config, file_name);
  kept_an_edit = changed.has_value();
  if (changed) {
    report.line(file_name +
                L" changed while the run went on: the change is kept, and this run's new"
                L" categories are added to it");
    // The file's own list first, as the user left it; then what this run numbered that it lacks.
    for (const basic_xml& item : changed->element(L"category").children) {
      names.push_back(name_of(item));
    }
    config = std::move(*changed);
  }
  for (const category_info& info : by_number()) {
    if (std::find(names.begin(), names.end(), info.name) == names.end()) names.push_back(info.name);
  }
  basic_xml category(L"category");
  for (const std::wstring& name : names) category.add_child(item_of(name));
  config.tree().child(L"category") = std::move(category);
  const std::wstring text = config.tree().serialize();
  // A name that code page 932 cannot hold, or holds as another character, would read back as
  // another category: such a file goes on in UTF-8, which holds every name.
  text_encoding encoding = config.encoding();
  if (encoding == text_encoding::cp932 && !reads_back(text)) {
    encoding = text_encoding::utf8_with_mark;
    report.line(file_name +
                L" is written in UTF-8 from now on: a category name holds characters that code"
                L" page 932 cannot keep");
  }
  // config.txt holds the only record of the category numbers, so it goes to disk for certain.
  return write_text_file(files, text, file_name, /*durable=*/true, encoding);
}

}  // namespace diarygen
