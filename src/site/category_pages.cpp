#include "site/category_pages.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "entries/category_registry.h"
#include "platform/placeholder.h"
#include "platform/text_file.h"
#include "site/entry_fragments.h"
#include "site/header_memo.h"
#include "site/page_address.h"

namespace diarygen {

namespace {

// The names of the pages e is shown on, each once: what entry_in_category holds for.
std::vector<std::wstring> shown_on_pages(const entry& e) {
  if (e.entry_category.empty()) return {kUncategorized};
  std::vector<std::wstring> names;
  for (const std::wstring& name : e.entry_category) {
    if (name != kUncategorized && std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(name);
    }
  }
  return names;
}

void write_page(const std::wstring& name, const std::wstring& path,
                const std::wstring& archive_template, const std::wstring& fragments) {
  std::wstring page = archive_template;
  replace_placeholder(page, L"<%title>", L"カテゴリー " + name);
  replace_placeholder(page, L"<%newer_li>", L"<!--newer_li-->");
  replace_placeholder(page, L"<%older_li>", L"<!--older_li-->");
  replace_placeholder(page, L"<%entry>", fragments);
  write_text_file(page, path);
}

}  // namespace

std::wstring category_list() {
  std::wstring list;
  for (const category_info& c : categories_by_name()) {
    if (c.entry_count != 0) {
      list += category_item(c.name, L" (" + decimal_text(c.entry_count) + L")");
    }
  }
  return list;
}

bool entry_in_category(const entry& e, const std::wstring& name) {
  if (name == kUncategorized) return e.entry_category.empty();
  return std::find(e.entry_category.begin(), e.entry_category.end(), name) !=
         e.entry_category.end();
}

void write_category_page(const std::wstring& name, const std::wstring& path,
                         const std::wstring& archive_template, const std::wstring& header_template,
                         const entry_list& entries) {
  std::wstring fragments;
  for (const entry& e : entries) {
    if (entry_in_category(e, name)) fragments += shared_entry_header(e, header_template);
  }
  write_page(name, path, archive_template, fragments);
}

void write_category_pages(const std::wstring& archive_template, const std::wstring& header_template,
                          const std::wstring& out, const entry_list& entries) {
  // One walk over the entries gathers the fragments of every page, instead of one walk per
  // category.
  std::unordered_map<std::wstring, std::wstring> fragments;
  for (const entry& e : entries) {
    for (const std::wstring& name : shown_on_pages(e)) {
      fragments[name] += shared_entry_header(e, header_template);
    }
  }
  for (const category_info& c : categories_by_number()) {
    if (c.entry_count == 0) continue;
    write_page(c.name, output_path(out, category_page_path(c.name)), archive_template,
               fragments[c.name]);
  }
}

}  // namespace diarygen
