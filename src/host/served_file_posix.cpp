/*
 * Opens files below a root folder and hands each out as an object that owns its descriptor. The
 * path is resolved and checked before the open, and the kind of file is checked after it, on the
 * descriptor. The status taken at opening stays with the object, which later compares it with the
 * current one to tell whether the file was touched.
 */
#include "host/served_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include "text/file_name.h"

namespace diarygen::host {

namespace {

std::optional<std::string> real_path(const std::string& name) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(name.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

// The root "/" is its own case because it already ends in the slash: for "/etc" the character
// after the prefix is "e", not a slash.
bool lies_below(const std::string& name, const std::string& root) {
  return name == root || (name.compare(0, root.size(), root) == 0 && name.size() > root.size() &&
                          (root == "/" || name[root.size()] == '/'));
}

// Opens name without following a link in its last part (a real path has none, unless one was
// put there since) and without blocking: opening a FIFO for reading would wait for a writer.
int open_without_blocking(const std::string& name) {
  return ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
}

bool is_folder(int fd) {
  struct stat info;
  return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

// Asks the descriptor and not the name, so the answer is about the file that was opened even if
// the name now leads elsewhere.
bool is_regular_file(int fd) {
  struct stat info;
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// The real path of name when it lies below root.
std::optional<std::string> real_path_below(const std::string& name, const std::string& root) {
  std::optional<std::string> target = real_path(name);
  if (!target || !lies_below(*target, root)) return std::nullopt;
  return target;
}

}  // namespace

bool served_file::status::operator==(const status& other) const {
  return size == other.size && modified_seconds == other.modified_seconds &&
         modified_nanoseconds == other.modified_nanoseconds &&
         changed_seconds == other.changed_seconds &&
         changed_nanoseconds == other.changed_nanoseconds;
}

// Takes over fd, which the destructor closes from here on.
served_file::served_file(int fd, std::string name, const status& opened)
    : fd_(fd), name_(std::move(name)), size_(opened.size), opened_(opened) {}

// The source is left with -1, so only one of the two objects closes the descriptor.
served_file::served_file(served_file&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      size_(other.size_),
      opened_(other.opened_) {}

served_file& served_file::operator=(served_file&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before it is overwritten, or it would leak. The test
    // against self-assignment keeps this from closing the one being moved.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    size_ = other.size_;
    opened_ = other.opened_;
  }
  return *this;
}

served_file::~served_file() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<served_file::status> served_file::status_of(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return std::nullopt;
  status found;
  found.size = static_cast<std::uint64_t>(info.st_size);
  found.modified_seconds = info.st_mtim.tv_sec;
  found.modified_nanoseconds = info.st_mtim.tv_nsec;
  found.changed_seconds = info.st_ctim.tv_sec;
  found.changed_nanoseconds = info.st_ctim.tv_nsec;
  return found;
}

// pread leaves the descriptor's own position alone, so reads at different offsets do not disturb
// each other. A read broken off by a signal is made again; a count below size is passed on as it
// is.
std::optional<std::size_t> served_file::read_at(std::uint64_t offset, char* data,
                                                std::size_t size) const {
  for (;;) {
    const ssize_t got = ::pread(fd_, data, size, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return std::nullopt;
  }
}

bool served_file::unchanged() const {
  const std::optional<status> now = status_of(fd_);
  return now && *now == opened_;
}

std::optional<served_file> open_file_below(const std::wstring& root, const std::string& relative) {
  const std::optional<std::string> real_root = real_path(to_file_name(root));
  if (!real_root) return std::nullopt;
  std::optional<std::string> target = real_path_below(*real_root + "/" + relative, *real_root);
  if (!target) return std::nullopt;
  int fd = open_without_blocking(*target);
  if (fd >= 0 && is_folder(fd)) {
    ::close(fd);
    // Marks that nothing is open, so a folder without a usable index.html ends at the check below
    // instead of using the closed number.
    fd = -1;
    target = real_path_below(*target + "/index.html", *real_root);
    if (target) fd = open_without_blocking(*target);
  }
  if (fd < 0) return std::nullopt;
  const std::optional<served_file::status> opened =
      is_regular_file(fd) ? served_file::status_of(fd) : std::nullopt;
  // No object owns the descriptor yet, so it has to be closed by hand on this path.
  if (!opened) {
    ::close(fd);
    return std::nullopt;
  }
  return served_file(fd, std::move(*target), *opened);
}

}  // namespace diarygen::host
