#include "driver/run.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "config/basic_xml.h"
#include "config/parser.h"
#include "config/settings.h"
#include "entries/entry_collection.h"
#include "entries/entry_parser.h"
#include "fs/filesystem.h"
#include "fs/path.h"
#include "host/reporter.h"
#include "host/text_file.h"
#include "site/category_pages.h"
#include "site/entry_fragments.h"
#include "site/entry_pages.h"
#include "site/feed.h"
#include "site/month_pages.h"
#include "site/run_context.h"
#include "site/templates.h"
#include "text/utf8.h"

namespace diarygen {

namespace {

void build_site(run_context& run) {
  basic_xml config;
  const std::optional<file_text> config_text = read_text_file(kConfigFileName);
  if (config_text) {
    // Written back, it would lose for good what did not decode.
    if (config_text->bad_line) {
      throw std::runtime_error(
          to_utf8(undecodable_message(kConfigFileName, *config_text->bad_line)));
    }
    // A text that does not parse leaves the tree empty, and the first setting lookup reports it.
    parser().parse(config_text->text, config);
  } else {
    run.report.read_failed(kConfigFileName);
  }

  const std::wstring in_text = setting(config, L"in");
  const std::wstring out_text = setting(config, L"out");
  const bool index_auto = setting(config, L"index") == L"auto";
  run.settings.home_addr = setting(config, L"home_addr");
  run.settings.site_name = setting(config, L"site_name");

  run.categories.load(config);

  const path input = filesystem::complete_path(path(in_text));
  entry_list entries;
  collect_entries(run.report, input, filesystem::list_folder(input), entries);
  // Oldest first, so that a new category is numbered by the oldest entry that uses it.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) run.categories.count_entry(*it);

  const std::wstring out = filesystem::complete_path(path(out_text)).text();
  const templates t = prepare_templates(run, config, entries);
  write_rss(run, out, entries, config);
  // Every entry's header is shown on its category, month and entry pages: it is made once. The
  // pages of a template that could not be read, or that show the header when it could not, are
  // not written.
  if (t.header) {
    entry_headers headers(run, entries, t.header->text);
    if (t.archive) {
      write_category_pages(run, *t.archive, headers, out, entries);
      write_month_pages(run, *t.archive, headers, out, entries);
    }
    if (t.entry) write_entry_pages(run, *t.entry, headers, out, entries, index_auto);
  }

  run.report.text_written(kConfigFileName, run.categories.save(config, kConfigFileName,
                                                               config_text ? config_text->encoding
                                                                           : text_encoding::cp932));
  run.report.line_narrow("done");
}

}  // namespace

int run(console& out) {
  reporter report(out);
  run_context run(report);
  bool ended_by_error = false;
  try {
    build_site(run);
  } catch (const entry_error& error) {
    report.line(error.text());
    ended_by_error = true;
  } catch (const std::exception& e) {
    report.line_narrow(e.what());
    ended_by_error = true;
  }
  report.wait_before_exit();
  return ended_by_error || report.run_failed() ? 1 : 0;
}

}  // namespace diarygen
