#include "driver/run.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "config/basic_xml.h"
#include "config/config_parser.h"
#include "config/settings.h"
#include "driver/command_line.h"
#include "entries/entry_collection.h"
#include "entries/entry_parser.h"
#include "fs/folders.h"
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

// How config.txt was read, for the line that says where a missing setting went missing.
struct config_source {
  bool read = false;
  std::optional<parse_failure> failure;  // when the text does not parse
};

void build_site(run_context& run, config_source& source, std::optional<site_layout>& layout,
                bool& config_written) {
  basic_xml config;
  const std::optional<file_text> config_text = read_text_file(kConfigFileName);
  if (config_text) {
    source.read = true;
    // Written back, it would lose for good what did not decode.
    if (config_text->bad_line) {
      throw std::runtime_error(
          to_utf8(undecodable_message(kConfigFileName, *config_text->bad_line)));
    }
    // A text that does not parse leaves the tree empty, and the first setting lookup reports it.
    config_parser parser;
    if (!parser.parse(config_text->text, config)) source.failure = parser.failure();
  } else {
    run.report.read_failed(kConfigFileName);
  }

  const std::wstring in_text = setting(config, L"in");
  const std::wstring out_text = setting(config, L"out");
  const bool index_auto = setting(config, L"index") == L"auto";
  run.settings.home_addr = setting(config, L"home_addr");
  run.settings.site_name = setting(config, L"site_name");

  run.categories.load(config);

  const path input = fs::complete_path(path(in_text));
  entry_list entries;
  collect_entries(run.report, input, fs::list_folder(input), entries);
  // Oldest first, so that a new category is numbered by the oldest entry that uses it.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) run.categories.count_entry(*it);

  const std::wstring out = fs::complete_path(path(out_text)).text();
  layout = site_layout{input.text(), out, run.settings.home_addr};
  const templates t = prepare_templates(run, config, entries);
  if (t.entry) layout->entry_pages = t.entry->encoding;
  if (t.archive) layout->archive_pages = t.archive->encoding;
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

  const write_outcome saved = run.categories.save(
      config, kConfigFileName, config_text ? config_text->encoding : text_encoding::cp932);
  config_written = !saved.skipped && saved.result == replace_result::written;
  run.report.text_written(kConfigFileName, saved);
  run.report.line_narrow("done");
}

// The line after the lookup error: the error's own text names no setting and no place.
std::wstring where_setting_is_missing(const config_source& source, const std::wstring& key) {
  if (!source.read) {
    return kConfigFileName +
           L": not read, so there are no settings (run diarygen in a site folder, or give one with"
           L" -C DIR)";
  }
  if (source.failure) {
    return kConfigFileName + L":" + std::to_wstring(source.failure->line) + L": not well formed: " +
           source.failure->what;
  }
  return kConfigFileName + L": no <" + key + L"> setting";
}

std::wstring where_tags_differ(const unmatched_tag& error) {
  std::wstring where =
      kConfigFileName + L":" + std::to_wstring(error.closed_line) + L": <" + error.opened + L">";
  if (error.opened_line != error.closed_line) {
    where += L" of line " + std::to_wstring(error.opened_line);
  }
  return where + L" is closed by </" + error.closed + L">";
}

}  // namespace

run_outcome run_site(console& out, verbosity level) {
  reporter report(out, level);
  run_context run(report);
  config_source source;
  run_outcome outcome;
  bool ended_by_error = true;
  // Each line of the error that ended the run is printed, and kept in UTF-8 for the server.
  std::string& error = outcome.error;
  const auto keep = [&error](const std::string& line) {
    error += error.empty() ? line : "\n" + line;
  };
  const auto tell = [&](const std::wstring& line) {
    report.line(line);
    keep(to_utf8(line));
  };
  const auto tell_bytes = [&](const char* line) {
    report.line_narrow(line);
    keep(line);
  };
  try {
    build_site(run, source, outcome.layout, outcome.config_written);
    ended_by_error = false;
  } catch (const entry_error& e) {
    tell(e.text());
    if (!e.where().empty()) tell(e.where());
  } catch (const missing_child& e) {
    tell_bytes(e.what());
    tell(where_setting_is_missing(source, e.name()));
  } catch (const unmatched_tag& e) {
    tell_bytes(e.what());
    tell(where_tags_differ(e));
  } catch (const std::exception& e) {
    tell_bytes(e.what());
  }
  report.wait_before_exit();
  error = to_utf8(report.failures()) + error;
  outcome.exit_status = ended_by_error || report.run_failed() ? kExitFailure : kExitSuccess;
  return outcome;
}

int run(console& out, verbosity level) { return run_site(out, level).exit_status; }

}  // namespace diarygen
