#include "host/served_file.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "text/utf8.h"

namespace diarygen::host {

namespace {

std::optional<std::string> real_path(const std::string& name) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(name.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

bool lies_below(const std::string& name, const std::string& root) {
  return name == root || (name.compare(0, root.size(), root) == 0 && name.size() > root.size() &&
                          (root == "/" || name[root.size()] == '/'));
}

std::optional<std::string> read_regular_file(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> bytes;
  struct stat status;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    std::string data(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t got = ::read(fd, data.data() + done, data.size() - done);
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    // A file that shrank while read is sent as far as it went.
    data.resize(done);
    bytes = std::move(data);
  }
  ::close(fd);
  return bytes;
}

}  // namespace

std::optional<served_file> read_file_below(const std::wstring& root, const std::string& relative) {
  const std::optional<std::string> real_root = real_path(to_utf8(root));
  if (!real_root) return std::nullopt;
  std::optional<std::string> target = real_path(*real_root + "/" + relative);
  if (!target || !lies_below(*target, *real_root)) return std::nullopt;
  struct stat status;
  if (::stat(target->c_str(), &status) != 0) return std::nullopt;
  if (S_ISDIR(status.st_mode)) {
    target = real_path(*target + "/index.html");
    if (!target || !lies_below(*target, *real_root)) return std::nullopt;
  }
  std::optional<std::string> bytes = read_regular_file(*target);
  if (!bytes) return std::nullopt;
  return served_file{*target, std::move(*bytes)};
}

void set_listening_socket_options(int socket) {
  const int yes = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace diarygen::host
