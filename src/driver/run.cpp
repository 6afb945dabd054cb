#include "driver/run.h"

#include <exception>
#include <new>
#include <string>

#include "config/config_file.h"
#include "entries/entry_collection.h"
#include "fs/folders.h"
#include "fs/path.h"
#include "host/site_lock.h"
#include "site/run_context.h"
#include "site/write_site.h"
#include "text/file_name.h"
#include "text/run_error.h"
#include "text/utf8.h"

namespace diarygen {

namespace {

// The phases in their order; a run_error thrown by any ends the run there.
void read_and_write_site(run_context& run, run_outcome& outcome) {
  config_file config = config_file::read(run.report);
  const std::wstring in_text = config.setting(L"in");
  const std::wstring out_text = config.setting(L"out");
  const bool index_auto = config.setting(L"index") == L"auto";
  run.settings.home_addr = config.setting(L"home_addr");
  run.settings.site_name = config.setting(L"site_name");
  run.settings.reading = config.value_reading_of(run.report);
  run.settings.encoding = config.site_encoding();

  const path input = fs::complete_path(path(in_text));
  outcome.layout =
      site_layout{input.text(), fs::complete_path(path(out_text)).text(), run.settings.home_addr};

  run.categories.load(config);
  entry_list entries;
  collect_entries(run.report, run.settings, input, fs::list_folder(input), entries, run.threads);
  // Oldest first, so that a new category is numbered by the oldest entry that uses it.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) run.categories.count_entry(*it);

  write_site(run, config, entries, index_auto, *outcome.layout);

  const write_outcome saved =
      run.categories.save(config, kConfigFileName, run.report, outcome.config_edit_kept);
  outcome.config_written = !saved.skipped && saved.written.ok();
  run.report.text_written(kConfigFileName, saved);
  run.report.done();
}

}  // namespace

run_outcome run_site(console& out, verbosity level, unsigned threads) {
  reporter report(out, level);
  run_context run(report);
  run.threads = threads;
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
    read_and_write_site(run, outcome);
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
