#include "driver/run.h"

#include <exception>
#include <string>

#include "config/basic_xml.h"
#include "config/parser.h"
#include "config/settings.h"
#include "config/site_settings.h"
#include "entries/category_registry.h"
#include "entries/entry_collection.h"
#include "fs/basic_filesystem.h"
#include "fs/path.h"
#include "host/console.h"
#include "host/run_status.h"
#include "host/text_file.h"
#include "site/category_pages.h"
#include "site/entry_fragments.h"
#include "site/entry_pages.h"
#include "site/feed.h"
#include "site/month_pages.h"
#include "site/templates.h"

namespace diarygen {

namespace {

void build_site() {
  basic_xml config;
  std::wstring config_text;
  read_text_file(kConfigFileName, config_text, true);
  // A text that does not parse leaves the tree empty, and the first setting lookup reports it.
  parser().parse(config_text, config);

  const std::wstring in_text = setting(config, L"in");
  const std::wstring out_text = setting(config, L"out");
  const bool index_auto = setting(config, L"index") == L"auto";
  home_addr() = setting(config, L"home_addr");
  site_name() = setting(config, L"site_name");

  load_categories(config);

  const path input = filesystem::complete_path(path(in_text));
  entry_list entries;
  collect_entries(input, filesystem::list_folder(input), entries);
  // Oldest first, so that a new category is numbered by the oldest entry that uses it.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) count_entry_categories(*it);

  const std::wstring out = filesystem::complete_path(path(out_text)).text();
  const templates t = prepare_templates(config, entries);
  write_rss(out, entries, config);
  // Every entry's header is shown on its category, month and entry pages: it is made once.
  entry_headers headers(entries, t.header);
  write_category_pages(t.archive, headers, out, entries);
  write_month_pages(t.archive, headers, out, entries);
  write_entry_pages(t.entry, headers, out, entries, index_auto);

  save_categories(config, kConfigFileName);
  console_write_narrow("done\n");
}

}  // namespace

int run() {
  bool ended_by_error = false;
  try {
    build_site();
  } catch (const std::wstring& text) {
    console_write(text + L"\n");
    ended_by_error = true;
  } catch (const std::exception& e) {
    console_write_narrow(std::string(e.what()) + "\n");
    ended_by_error = true;
  }
  console_wait_for_line();
  return ended_by_error || run_failed() ? 1 : 0;
}

}  // namespace diarygen
