#include <cstdio>

#include "driver/command_line.h"
#include "driver/run.h"
#include "host/file_system.h"
#include "server/serve.h"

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
    if (const auto reason = host::enter_folder(options.site_folder)) {
      std::fprintf(stderr, "diarygen: cannot run in %s: %s\n", options.site_folder.c_str(),
                   reason->c_str());
      return kExitFailure;
    }
  }
  const verbosity level = options.quiet ? verbosity::failures : verbosity::all;
  if (options.serve) {
    // Every build runs as a plain run does, without waits: nobody answers them while serving.
    console out(false);
    return serve(
        *options.serve,
        [&] {
          run_outcome outcome = run_site(out, level);
          build_result result{outcome.layout, std::nullopt, outcome.config_written};
          if (outcome.exit_status != kExitSuccess || !outcome.error.empty()) {
            result.error = std::move(outcome.error);
          }
          return result;
        },
        out);
  }
  // Nobody can answer a wait on a pipe, a file or /dev/null: there the run never blocks.
  console out(!options.no_wait && console::input_is_terminal());
  return run(out, level);
}
