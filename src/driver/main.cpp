#include <cstdio>

#include "driver/command_line.h"
#include "driver/run.h"
#include "host/file_system.h"
#include "host/job_threads.h"
#include "server/serve.h"
#include "text/file_name.h"

int main(int argc, char** argv) {
  using namespace diarygen;
  const command_line line = read_command_line(argc, argv);
  if (!line.run) {
    std::fputs(line.output.c_str(), stdout);
    std::fputs(line.error_output.c_str(), stderr);
    return line.exit_status;
  }
  const run_options& options = *line.run;
  if (!options.site_folder.empty()) {
    const status entered = host::enter_folder(options.site_folder);
    if (!entered.ok()) {
      std::fprintf(stderr, "diarygen: cannot run in %s: %s\n", options.site_folder.c_str(),
                   entered.reason().c_str());
      return kExitFailure;
    }
  }
  const command_folder where{path(from_file_name(options.site_folder))};
  if (options.init || options.new_entry) {
    console out(false);
    console errors(false, console_stream::error);
    return options.init ? init_site(*options.init, where, out, errors)
                        : new_entry(*options.new_entry, where, out, errors);
  }
  const verbosity level = options.quiet ? verbosity::failures : verbosity::all;
  const unsigned threads = options.threads != 0 ? options.threads : available_processors();
  if (options.serve) {
    // Every build runs as a plain run does, without waits: nobody answers them while serving.
    console out(false);
    return serve(
        *options.serve, [&] { return run_site(out, level, file_changes::made, threads); }, out);
  }
  // Nobody can answer a wait on a pipe, a file or /dev/null: there the run never blocks.
  console out(!options.no_wait && console::input_is_terminal());
  const file_changes changes = options.dry_run ? file_changes::dry_run : file_changes::made;
  return run_site(out, level, changes, threads).failed() ? kExitFailure : kExitSuccess;
}
