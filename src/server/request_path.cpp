/*
 * Turns a request target into a path below the served folder in two steps that must run in this
 * order. Decoding comes first, so that a "%2e%2e" is already ".." when the components are checked.
 */
#include "server/request_path.h"

namespace diarygen {

namespace {

constexpr std::size_t kPathMaxLength = 1024;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> decoded_request_path(std::string_view target) {
  target = target.substr(0, target.find_first_of("?#"));
  if (target.empty() || target.front() != '/') return std::nullopt;
  std::string path;
  path.reserve(target.size());
  for (std::size_t at = 0; at < target.size(); ++at) {
    if (target[at] != '%') {
      path += target[at];
      continue;
    }
    // Both digits must lie inside the target: in "/a%2" the escape starts at 2, and 2 + 2 reaches
    // the size of 4.
    if (at + 2 >= target.size()) return std::nullopt;
    const int high = hex_value(target[at + 1]);
    const int low = hex_value(target[at + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    at += 2;
  }
  return path;
}

std::optional<std::string> relative_request_path(const std::string& path,
                                                 const std::string& mount) {
  // mount is to end in "/", so "/diary" alone does not match "/diary/".
  if (path.size() > kPathMaxLength || path.compare(0, mount.size(), mount) != 0) {
    return std::nullopt;
  }
  const std::string relative = path.substr(mount.size());
  if (relative.find('\0') != std::string::npos || relative.find('\\') != std::string::npos) {
    return std::nullopt;
  }
  std::size_t start = 0;
  while (start < relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    // An empty component means a doubled slash; a leading dot covers ".", ".." and hidden names.
    // One slash at the end passes, as the loop stops there.
    if (end == start || relative[start] == '.') return std::nullopt;
    start = end + 1;
  }
  return relative.empty() ? std::string(".") : relative;
}

}  // namespace diarygen
