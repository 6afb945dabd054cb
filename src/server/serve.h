// diarygen serve: one build, then the output folder served on this machine, rebuilt when the
// site's files change, until Ctrl-C.
#ifndef DIARYGEN_SERVER_SERVE_H_
#define DIARYGEN_SERVER_SERVE_H_

#include <functional>
#include <optional>
#include <string>

#include "host/console.h"
#include "server/site_server.h"

namespace diarygen {

struct serve_options {
  std::string bind = "127.0.0.1";
  int port = 8000;  // 0: any free port
};

// What one build did: its layout once config.txt gave it, and its error when it failed (the
// messages were printed already, as a plain run prints them).
struct build_result {
  std::optional<site_layout> layout;
  std::optional<std::string> error;  // in UTF-8
  bool config_written = false;       // the build changed config.txt (its category numbers)
};

// Builds, serves and rebuilds, in the current folder, printing to out; the exit status: 0 after
// Ctrl-C, 1 when the first build gave no layout or the address cannot be taken.
int serve(const serve_options& options, const std::function<build_result()>& build, console& out);

}  // namespace diarygen

#endif  // DIARYGEN_SERVER_SERVE_H_
