#include "site/category_pages.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "entries/category_registry.h"
#include "site/entry_fragments.h"
#include "site/page_address.h"
#include "site/page_file.h"
#include "site/templates.h"
#include "template/pieced_text.h"

namespace diarygen {

namespace {

// Writes the page of the category name, showing the entries at the positions members.
void write_page(const run_context& run, page_output& out, const std::wstring& name,
                const std::wstring& path, const text_source& archive_template,
                text_encoding encoding, const entry_headers& headers, const entry_list& entries,
                const std::vector<size_t>& members) {
  pieced_text page(archive_template, run.settings.reading);
  page.replace_placeholder(L"<%title>", L"カテゴリー " + name);
  page.replace_placeholder(L"<%newer_li>", L"<!--newer_li-->");
  page.replace_placeholder(L"<%older_li>", L"<!--older_li-->");
  value_parts items;
  for (const size_t member : members) items.add(headers.of(entries[member]));
  page.replace_placeholder(L"<%entry>", std::move(items));
  write_page(out, page, path, encoding);
}

// The members of every category page, found in one walk over the entries: for each name, the
// positions of the entries entry_in_category holds for, in list order.
std::unordered_map<std::wstring, std::vector<size_t>> members_of_all(const entry_list& entries) {
  std::unordered_map<std::wstring, std::vector<size_t>> members;
  for (size_t i = 0; i < entries.size(); ++i) {
    const entry& e = entries[i];
    // The only pages an entry can be shown on: those of the names it lists, and "未分類".
    const auto add_if_shown = [&](const std::wstring& name) {
      if (!entry_in_category(e, name)) return;
      std::vector<size_t>& positions = members[name];
      if (positions.empty() || positions.back() != i) positions.push_back(i);
    };
    add_if_shown(kUncategorized);
    for (const std::wstring& name : e.entry_category) add_if_shown(name);
  }
  return members;
}

}  // namespace

std::wstring category_list(const run_context& run) {
  std::wstring list;
  for (const category_info& c : run.categories.by_name()) {
    if (c.entry_count != 0) {
      append_category_item(run, c.name, L" (" + decimal_text(c.entry_count) + L")", list);
    }
  }
  return list;
}

bool entry_in_category(const entry& e, const std::wstring& name) {
  if (name == kUncategorized) return e.entry_category.empty();
  return std::find(e.entry_category.begin(), e.entry_category.end(), name) !=
         e.entry_category.end();
}

void add_category_pages(const run_context& run, const page_template& archive_template,
                        const entry_headers& headers, const std::wstring& out,
                        const entry_list& entries, page_jobs& jobs) {
  const text_source& shared_template = jobs.share(
      make_template(archive_template.text, archive_placeholders(), archive_template.encoding));
  // Found by the page that makes the folder, on a thread: the pages of one folder are made one
  // after another, that one first, by one job.
  auto members = std::make_shared<std::unordered_map<std::wstring, std::vector<size_t>>>();
  static const std::vector<size_t> none;
  bool folder_added = false;
  for (const category_info& c : run.categories.by_number()) {
    if (c.entry_count == 0) continue;
    if (!folder_added) {
      jobs.add(std::wstring(kCategoryFolder) + L"/", [out, members, &entries](page_output& to) {
        make_page_folder(to.files, out, kCategoryFolder);
        *members = members_of_all(entries);
      });
    }
    folder_added = true;
    const std::wstring address = category_page_path(run.categories, c.name);
    jobs.add(address, [&run, &headers, &entries, &shared_template, members, address, out,
                       name = c.name, encoding = archive_template.encoding](page_output& to) {
      const auto found = members->find(name);
      write_page(run, to, name, output_path(out, address), shared_template, encoding, headers,
                 entries, found == members->end() ? none : found->second);
    });
  }
}

}  // namespace diarygen
