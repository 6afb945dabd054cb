#include "site/entry_pages.h"

#include <cwchar>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "fs/folders.h"
#include "fs/path.h"
#include "site/entry_fragments.h"
#include "site/page_address.h"
#include "site/page_file.h"
#include "template/pieced_text.h"

namespace diarygen {

namespace {

std::wstring neighbour_item(const site_settings& settings, const entry* e, const wchar_t* opening,
                            const wchar_t* link_title) {
  if (e == nullptr) return L"";
  const std::wstring_view between = L"\" title=\"";
  const std::wstring_view title(link_title);
  std::wstring item;
  item.reserve(std::wcslen(opening) + settings.home_addr.size() + e->entry_path.size() +
               between.size() + title.size() + entry_link_size(settings, *e) + 12);
  item += opening;
  append_page_url(settings, e->entry_path, item);
  item += between;
  item += title;
  item += L"\">";
  append_entry_link(settings, *e, item);
  item += L"</a></li>";
  return item;
}

}  // namespace

std::wstring newer_item(const site_settings& settings, const entry* e) {
  return neighbour_item(settings, e, L"<li class=\"newer\">Newer: <a href=\"", L"previous page");
}

std::wstring older_item(const site_settings& settings, const entry* e) {
  return neighbour_item(settings, e, L"<li class=\"older\">Older: <a href=\"", L"next page");
}

namespace {

// Made once: each page's replacements would otherwise make every placeholder text again.
const std::wstring kHeader = L"<%header>";
const std::wstring kEntryBody = L"<%entry_body>";
const std::wstring kNewerItem = L"<%newer_li>";
const std::wstring kOlderItem = L"<%older_li>";
const std::wstring kTitle = L"<%title>";

// The page of e without its title, which is the one thing index.html has otherwise.
pieced_text untitled_page(const run_context& run, const entry& e, const entry* newer,
                          const entry* older, const text_source& entry_template,
                          const entry_headers& headers) {
  pieced_text page(entry_template, run.settings.reading);
  page.replace_placeholder(kHeader, headers.of(e));
  page.replace_placeholder(kEntryBody, e.entry_body);
  page.replace_placeholder(kNewerItem, newer_item(run.settings, newer));
  page.replace_placeholder(kOlderItem, older_item(run.settings, older));
  return page;
}

// index.html: the newest entry's page titled with the site's name.
void write_index(const run_context& run, page_output& out, const entry& e, const entry* older,
                 const text_source& entry_template, text_encoding encoding,
                 const entry_headers& headers, const std::wstring& file_name) {
  // What did decode of a file of both encodings would be published in place of the page it had:
  // the old page, and the index it is again, stay until the file is saved in one encoding.
  if (e.undecodable) {
    keep_page(out, file_name);
    return;
  }
  pieced_text index = untitled_page(run, e, nullptr, older, entry_template, headers);
  index.replace_placeholder(kTitle, run.settings.site_name);
  write_page(out, index, file_name, encoding);
}

void write_page_from(const run_context& run, page_output& out, const entry& e, const entry* newer,
                     const entry* older, const text_source& entry_template, text_encoding encoding,
                     const entry_headers& headers, const std::wstring& out_text,
                     const path& out_folder) {
  const std::wstring file_name = output_path(out_text, e.entry_path);
  if (e.undecodable) {
    keep_page(out, file_name);
    return;
  }
  // An address made from a source file name is checked before any folder is made for it.
  const bool contained = stays_below_output(e.entry_path);
  if (contained) {
    // Pages come in folders, often many to a folder: the chain the job made for the page
    // before is not looked at again.
    const path page_path(e.entry_path);
    const std::wstring folder = page_path.branch().text();
    if (folder.empty() || out.folder_made != folder) {
      fs::make_branch(out.files, page_path, out_folder);
      out.folder_made = folder;
    }
  }
  pieced_text page = untitled_page(run, e, newer, older, entry_template, headers);
  page.replace_placeholder(kTitle, display_title(e));
  if (contained) {
    write_page(out, page, file_name, encoding);
  } else {
    out.report.refused(file_name);
  }
}

}  // namespace

void add_entry_pages(const run_context& run, const page_template& entry_template,
                     const entry_headers& headers, const std::wstring& out,
                     const entry_list& entries, bool index_auto, page_jobs& jobs) {
  if (entries.empty()) return;
  const text_source& shared_template = jobs.share(
      make_template(entry_template.text, {kHeader, kEntryBody, kNewerItem, kOlderItem, kTitle},
                    entry_template.encoding));
  // The output folder as text and as a path, shared by the pages' writers rather than copied
  // into each.
  const auto& where = jobs.share(
      std::make_shared<const std::pair<std::wstring, path>>(out, fs::complete_path(path(out))));
  const text_encoding encoding = entry_template.encoding;
  for (size_t i = 0; i < entries.size(); ++i) {
    const entry* newer = i == 0 ? nullptr : &entries[i - 1];
    const entry* older = i + 1 < entries.size() ? &entries[i + 1] : nullptr;
    const entry& e = entries[i];
    if (index_auto && newer == nullptr) {
      jobs.add_on_its_own(
          L"index.html", [&run, &e, older, &shared_template, encoding, &headers,
                          file_name = output_path(out, L"index.html")](page_output& to) {
            write_index(run, to, e, older, shared_template, encoding, headers, file_name);
          });
    }
    jobs.add_on_its_own(e.entry_path, [&run, &e, newer, older, &shared_template, encoding, &headers,
                                       &where](page_output& to) {
      write_page_from(run, to, e, newer, older, shared_template, encoding, headers, where.first,
                      where.second);
    });
  }
}

}  // namespace diarygen
