// The file a request names: its target with the escapes decoded, and the path below the served
// folder, refused for anything that could leave the folder or reach a hidden file.
#ifndef DIARYGEN_SERVER_REQUEST_PATH_H_
#define DIARYGEN_SERVER_REQUEST_PATH_H_

#include <optional>
#include <string>
#include <string_view>

namespace diarygen {

// The path of a request target ("/diary/a%20b.html?x" gives "/diary/a b.html"), its %XX escapes
// decoded once; nothing when an escape is malformed or the target is no path.
std::optional<std::string> decoded_request_path(std::string_view target);

// The path below the served folder that a decoded path names, as UTF-8 names joined by "/"
// ("." for the folder itself); nothing for what may not be served: a path outside mount, a
// component that is empty (a doubled slash), hidden, "." or "..", a backslash, a NUL, a path of
// over 1024 bytes.
std::optional<std::string> relative_request_path(const std::string& path, const std::string& mount);

}  // namespace diarygen

#endif  // DIARYGEN_SERVER_REQUEST_PATH_H_
