// diarygen serve: one build, then the output folder served on this machine, rebuilt when the
// site's files change, until Ctrl-C.
#ifndef DIARYGEN_SERVER_SERVE_H_
#define DIARYGEN_SERVER_SERVE_H_

#include <functional>
#include <optional>
#include <string>

#include "host/console.h"
#include "server/site_server.h"
#include "site/run_outcome.h"

namespace diarygen {

struct serve_options {
  std::string bind = "127.0.0.1";
  int port = 8000;  // 0: any free port
};

// Builds, serves and rebuilds, in the current folder, printing to out; the exit status: 0 after
// Ctrl-C, 1 when the first build gave no layout, the address cannot be taken or the site cannot
// be watched.
int serve(const serve_options& options, const std::function<run_outcome()>& build, console& out);

}  // namespace diarygen

#endif  // DIARYGEN_SERVER_SERVE_H_
