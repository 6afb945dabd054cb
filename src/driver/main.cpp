#include <cstdlib>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/run.h"
#include "host/file_system.h"
#include "host/job_threads.h"
#include "text/file_name.h"
#ifndef _WIN32
#include "server/serve.h"
#endif

namespace {

// The program on a command line given as UTF-8.
int run_program(int argc, const char* const* argv) {
  using namespace diarygen;
  const command_line line = read_command_line(argc, argv);
  if (!line.run) {
    console out(false);
    console errors(false, console_stream::error);
    out.write_narrow(line.output);
    errors.write_narrow(line.error_output);
    out.flush();
    return line.exit_status;
  }
  const run_options& options = *line.run;
  if (!options.site_folder.empty()) {
    const status entered = host::enter_folder(options.site_folder);
    if (!entered.ok()) {
      console(false, console_stream::error)
          .write_narrow("diarygen: cannot run in " + options.site_folder + ": " + entered.reason() +
                        "\n");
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
#ifdef _WIN32
    console(false, console_stream::error)
        .write_narrow("diarygen: serve is not in this Windows build yet; it runs on Linux\n");
    return kExitFailure;
#else
    // Every build runs as a plain run does, without waits: nobody answers them while serving.
    console out(false);
    return serve(
        *options.serve, [&] { return run_site(out, level, file_changes::made, threads); }, out);
#endif
  }
  // Nobody can answer a wait on a pipe, a file or /dev/null: there the run never blocks.
  console out(!options.no_wait && console::input_is_terminal());
  const file_changes changes = options.dry_run ? file_changes::dry_run : file_changes::made;
  const run_outcome outcome = run_site(out, level, changes, threads, run_memory::left);
  // The process ends with the run: what the run held goes back to the system with it, unfreed.
  // exit flushes standard output and leaves this frame, which holds it, as it is.
  std::exit(outcome.failed() ? kExitFailure : kExitSuccess);
}

}  // namespace

#ifdef _WIN32
// Windows gives the command line in wide characters; it is read as UTF-8, as on other systems.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(diarygen::to_file_name(argv[i]));
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  return run_program(argc, pointers.data());
}
#else
int main(int argc, char** argv) { return run_program(argc, argv); }
#endif
