#include "driver/run.h"

#include <cerrno>
#include <cwctype>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "config/config_file.h"
#include "entries/entry_collection.h"
#include "fs/folders.h"
#include "fs/path.h"
#include "host/job_threads.h"
#include "host/site_lock.h"
#include "site/run_context.h"
#include "site/write_site.h"
#include "text/file_name.h"
#include "text/run_error.h"
#include "text/utf8.h"

namespace diarygen {

namespace {

// A mistyped in would otherwise give a site without entries, its feed emptied.
[[noreturn]] void throw_no_input_folder(const path& named) {
  const int reason = fs::exists(named) ? ENOTDIR : ENOENT;
  throw run_error(L"fail to open input folder, " + named.text(),
                  named.text() + L": " + from_file_name(std::generic_category().message(reason)) +
                      L" (the in setting of config.txt)");
}

// True when text is the word auto but for letter case and blanks around it.
bool is_almost_auto(const std::wstring& text) {
  const size_t start = text.find_first_not_of(L" \t\r\n");
  const size_t end = text.find_last_not_of(L" \t\r\n");
  if (start == std::wstring::npos || end - start + 1 != 4) return false;
  std::wstring word = text.substr(start, 4);
  for (wchar_t& c : word) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return word == L"auto";
}

// Settings that are valid but almost certainly not what was meant.
void warn_of_mistaken_settings(reporter& report, const std::wstring& index,
                               const std::wstring& home_addr) {
  if (index != L"auto" && is_almost_auto(index)) {
    report.line(L"warning: <index> is \"" + index +
                L"\", and only the exact text auto makes index.html: no index.html is written");
  }
  if (!home_addr.empty() && home_addr.back() != L'/') {
    report.line(L"warning: <home_addr> " + home_addr +
                L" does not end in /, so the addresses of the pages run on from its last name (" +
                home_addr + L"index.html)");
  }
}

// The phases in their order; a run_error thrown by any ends the run there.
void read_and_write_site(run_context& run, run_outcome& outcome, run_memory memory) {
  config_file config = config_file::read(run.report);
  const std::wstring in_text = config.setting(L"in");
  const std::wstring out_text = config.setting(L"out");
  const std::wstring index = config.setting(L"index");
  const bool index_auto = index == L"auto";
  run.settings.home_addr = config.setting(L"home_addr");
  run.settings.site_name = config.setting(L"site_name");
  run.settings.reading = config.value_reading_of(run.report);
  run.settings.encoding = config.site_encoding();
  warn_of_mistaken_settings(run.report, index, run.settings.home_addr);

  // in may be a pattern; the entries' addresses are their paths below the folder it leads to.
  const path named_input = fs::complete_path(path(in_text));
  const std::optional<path> found_input = fs::find_folder(named_input);
  const path input = found_input ? *found_input : named_input;
  outcome.layout =
      site_layout{input.text(), fs::complete_path(path(out_text)).text(), run.settings.home_addr};
  if (!found_input) throw_no_input_folder(named_input);

  run.categories.load(config);
  entry_list entries;
  collect_entries(run.report, run.settings, input, fs::list_folder(named_input), entries,
                  run.threads);
  run.categories.count_entries(entries, run.threads);

  write_site(run, config, entries, index_auto, *outcome.layout);

  const write_outcome saved =
      run.categories.save(run.files, config, kConfigFileName, run.report, outcome.config_edit_kept);
  outcome.config_written = !saved.skipped && saved.written.ok();
  run.report.text_written(kConfigFileName, saved);
  run.report.done();
  if (memory == run_memory::left) {
    struct left_behind {
      entry_list entries;
      std::vector<std::shared_ptr<const void>> done_with;
      written_files written;  // a line for each page
    };
    outcome.left = std::make_shared<const left_behind>(
        left_behind{std::move(entries), std::move(run.done_with), std::move(run.written)});
    return;
  }
  // One thread takes about as long to free the texts of many entries as the run took to write
  // their pages.
  release_on_threads(entries, run.threads);
  run.done_with.clear();
}

}  // namespace

run_outcome run_site(console& out, verbosity level, file_changes changes, unsigned threads,
                     run_memory memory) {
  reporter report(out, level);
  run_context run(report, changes, threads);
  run_outcome outcome;
  // Held to the end of the run. A site folder where no lock file can be made cannot have its
  // config.txt written either; such a run goes on without the lock, as nothing else can race it.
  site_lock lock;
  lock.take([&report](long holder) {
    report.line(L"waiting for the run of another diarygen on this site" +
                (holder > 0 ? L" (process " + std::to_wstring(holder) + L")" : std::wstring()) +
                L" to end");
    report.flush();
  });
  try {
    read_and_write_site(run, outcome, memory);
  } catch (const run_error& e) {
    report.run_ended(e);
  } catch (const std::bad_alloc& e) {
    report.run_ended(run_error(from_file_name(e.what()), L"the run ran out of memory"));
  } catch (const std::exception& e) {
    report.run_ended(run_error(from_file_name(e.what())));
  }
  report.wait_before_exit();
  outcome.failures = to_utf8(report.failures());
  return outcome;
}

}  // namespace diarygen
