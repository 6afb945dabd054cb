/*
 * Finds and reads the file a request names, and does two socket jobs for the server. A file's path
 * is resolved through its links first and then compared with the resolved root, so the comparison
 * sees where the path really leads. Closing connections works from the process's own descriptors,
 * picked out by their local port.
 */
#include "host/served_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "text/file_name.h"

namespace diarygen::host {

namespace {

// realpath allocates the result when given a null buffer, hence the deleter that calls free. It
// fails when a part of the path does not exist, so a missing file ends here.
std::optional<std::string> real_path(const std::string& name) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(name.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

// Both names must be resolved already. A common prefix is not enough: with root "/a/out", the name
// "/a/outer/x" shares all six characters but has "e" where a slash must follow.
bool lies_below(const std::string& name, const std::string& root) {
  return name == root || (name.compare(0, root.size(), root) == 0 && name.size() > root.size() &&
                          (root == "/" || name[root.size()] == '/'));
}

// Gives nothing for what is not a regular file, but an empty string for an empty one, so callers
// must test the optional and not the text.
std::optional<std::string> read_regular_file(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> bytes;
  struct stat status;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    std::string data(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < data.size()) {
      // One read may return less than was asked for, so the loop goes on from done until the size
      // taken at the start is reached.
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
  const std::optional<std::string> real_root = real_path(to_file_name(root));
  if (!real_root) return std::nullopt;
  std::optional<std::string> target = real_path(*real_root + "/" + relative);
  if (!target || !lies_below(*target, *real_root)) return std::nullopt;
  struct stat status;
  if (::stat(target->c_str(), &status) != 0) return std::nullopt;
  if (S_ISDIR(status.st_mode)) {
    // The index may itself be a link, so its path is resolved and compared with the root again.
    target = real_path(*target + "/index.html");
    if (!target || !lies_below(*target, *real_root)) return std::nullopt;
  }
  std::optional<std::string> bytes = read_regular_file(*target);
  if (!bytes) return std::nullopt;
  return served_file{*target, std::move(*bytes)};
}

void set_listening_socket_options(int socket) {
  // Lets a restarted server bind its port while connections of the previous one are still in
  // TIME_WAIT.
  const int yes = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

namespace {

// port is in host byte order and is compared with the local end of the socket. Descriptors that
// are no sockets are ruled out first.
bool is_connection_on(int socket, int port) {
  struct stat status;
  if (::fstat(socket, &status) != 0 || !S_ISSOCK(status.st_mode)) return false;
  int listening = 0;
  socklen_t size = sizeof listening;
  // A listening socket has the same local port as the connections it accepted, so it must be left
  // out here or it would be shut down with them.
  if (::getsockopt(socket, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || listening) {
    return false;
  }
  sockaddr_storage address;
  size = sizeof address;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) return false;
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port) == port;
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port) == port;
  }
  return false;
}

}  // namespace

void shut_down_connections(int port) {
  // The library keeps no list of its connections: the process's open descriptors are one.
  DIR* descriptors = ::opendir("/proc/self/fd");
  if (!descriptors) return;
  const int own = ::dirfd(descriptors);
  while (const dirent* entry = ::readdir(descriptors)) {
    if (entry->d_name[0] == '.') continue;
    const int socket = std::atoi(entry->d_name);
    // shutdown ends the traffic both ways and wakes a thread blocked on the socket, but leaves the
    // descriptor open. Its owner still closes it, so the number cannot be reused under that owner.
    if (socket != own && is_connection_on(socket, port)) ::shutdown(socket, SHUT_RDWR);
  }
  ::closedir(descriptors);
}

}  // namespace diarygen::host
