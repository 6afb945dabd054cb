#include "server/serve.h"

#include <string>
#include <vector>

#include "host/file_replace.h"
#include "host/file_system.h"
#include "host/folder_watch.h"

namespace diarygen {

namespace {

// How long the watched files must stay unchanged before a rebuild: an editor's save in several
// steps (a temporary file written, the old one renamed away, the new one renamed in) ends well
// within it, and makes one rebuild.
constexpr int kSettleMilliseconds = 50;

// The site's own files beside the input folder, config.txt first.
const std::vector<std::wstring>& site_files() {
  static const std::vector<std::wstring> names = {L"config.txt", L"entry.html", L"archive.html",
                                                  L"header.html", L"rss.rdf"};
  return names;
}

std::optional<std::string> bytes_of(const std::wstring& file_name) {
  file_bytes file;
  if (!read_file_bytes(file_name, file).ok()) return std::nullopt;
  return std::string(file.view());
}

using site_file_contents = std::vector<std::optional<std::string>>;

site_file_contents site_file_bytes(const std::wstring& folder) {
  site_file_contents bytes;
  for (const std::wstring& name : site_files()) bytes.push_back(bytes_of(folder + L"/" + name));
  return bytes;
}

// What a build began from: the site's own files as they were, with config.txt as the build
// wrote it when it did, and a stamp taken before it read anything below the input folder. A
// later difference from the files, or a change below the input folder at the stamp or after,
// is a change that no build has seen, even one made while the build ran; the category numbers
// a build saves in config.txt make no other build.
struct build_inputs {
  site_file_contents files;
  host::change_stamp began;
};

run_outcome build_noting_inputs(const std::function<run_outcome()>& build,
                                const std::wstring& folder, build_inputs& inputs) {
  inputs.files = site_file_bytes(folder);
  inputs.began = host::next_change_stamp();
  run_outcome result = build();
  // An edit of config.txt kept while the build ran is one no build has seen: the file then differs
  // from what the build began from, which makes one more.
  if (result.config_written && !result.config_edit_kept) {
    inputs.files.front() = bytes_of(folder + L"/" + site_files().front());
  }
  return result;
}

// Watches the site as layout places it, and returns whether the site changed since the build
// began, before this watch could see it.
bool watch_site(host::folder_watch& watch, const std::wstring& folder, const site_layout& layout,
                const build_inputs& inputs) {
  watch.clear();
  // The site folder was watched before; a failure now is one of a folder gone, which the next
  // build reports.
  watch.watch_files(folder, site_files());
  watch.watch_tree(layout.input);
  return site_file_bytes(folder) != inputs.files ||
         host::tree_changed_since(layout.input, inputs.began);
}

// Says once that the host's limit on watches left folders unwatched, which the watch then looks
// over by itself; true once said.
bool warn_of_watch_limit(const host::folder_watch& watch, bool warned, console& out) {
  if (warned || !watch.limit_reached()) return warned;
  out.write_narrow(
      "warning: the inotify watch limit is reached (sysctl fs.inotify.max_user_watches): "
      "folders past it are looked over every second\n");
  return true;
}

// The error every open page shows, when the build failed.
std::optional<std::string> shown_error(const run_outcome& outcome) {
  if (!outcome.failed()) return std::nullopt;
  return outcome.failures;
}

// Waits for the first change, then until the changes have settled; interrupted when Ctrl-C came
// meanwhile.
host::folder_watch::changes settled_changes(host::folder_watch& watch) {
  host::folder_watch::changes seen;
  // A wait that fails (the system short of memory) is a quiet time: the loop waits again.
  watch.wait(-1, seen);
  while (seen.any() && !seen.interrupted) {
    host::folder_watch::changes more;
    watch.wait(kSettleMilliseconds, more);
    if (!more.any() && !more.interrupted) break;
    seen.interrupted = more.interrupted;
    seen.tree = seen.tree || more.tree;
    seen.files = seen.files || more.files;
  }
  return seen;
}

}  // namespace

int serve(const serve_options& options, const std::function<run_outcome()>& build, console& out) {
  // Before any thread, so that Ctrl-C reaches only the watch and never ends a build midway.
  host::folder_watch watch;
  std::wstring folder;
  status set_up = watch.opened();
  if (set_up.ok()) set_up = host::current_folder(folder);
  if (set_up.ok()) set_up = watch.watch_files(folder, site_files());
  if (!set_up.ok()) {
    out.write_narrow("diarygen serve: cannot watch the site folder: " + set_up.reason() + "\n");
    return 1;
  }
  // The address first: a second server on a port in use builds nothing.
  site_server server;
  const std::string where = options.bind + ":" + std::to_string(options.port);
  if (const auto reason = server.bind(options.bind, options.port)) {
    const bool other_port_free = *reason == kPortInUse && options.port != 0;
    out.write_narrow("diarygen serve: cannot serve on " + where + ": " + *reason +
                     (other_port_free ? "; --port 0 takes a free one" : "") + "\n");
    return 1;
  }
  build_inputs inputs;
  const run_outcome first = build_noting_inputs(build, folder, inputs);
  if (!first.layout) {
    out.write_narrow("diarygen serve: config.txt gives no site to serve\n");
    return 1;
  }
  site_layout layout = *first.layout;
  server.publish(layout, shown_error(first));
  // The watch begins after the first build: a change made while it ran is seen here.
  bool rebuild = watch_site(watch, folder, layout, inputs);
  server.start();
  if (!server.is_loopback()) {
    out.write_narrow("warning: serving on " + options.bind +
                     ", not on a loopback address: the site is visible to the network\n");
  }
  out.write(L"serving " + layout.output);
  out.write_narrow(" at http://" + server.browsable_host() + ":" + std::to_string(server.port()) +
                   served_path(layout.home_addr) + " (Ctrl-C to stop)\n");
  bool warned_of_watch_limit = warn_of_watch_limit(watch, false, out);
  out.flush();

  for (;;) {
    if (!rebuild) {
      const host::folder_watch::changes seen = settled_changes(watch);
      if (seen.interrupted) break;
      if (!seen.tree && site_file_bytes(folder) == inputs.files) continue;
    }
    rebuild = false;
    server.begin_build();
    const run_outcome result = build_noting_inputs(build, folder, inputs);
    // The encodings of the templates are taken anew; the folders moved need new watches.
    if (result.layout) {
      const bool moved = *result.layout != layout;
      layout = *result.layout;
      if (moved) rebuild = watch_site(watch, folder, layout, inputs);
    }
    server.publish(layout, shown_error(result));
    warned_of_watch_limit = warn_of_watch_limit(watch, warned_of_watch_limit, out);
    out.flush();
  }
  server.stop();
  out.write_narrow("stopped\n");
  out.flush();
  return 0;
}

}  // namespace diarygen
