/*
 * Reads whole regular files, and replaces a file by renaming a finished temporary file over it.
 * The order in replace_file matters: the target is checked first, then the temporary file gets its
 * mode and bytes, is flushed if asked, closed and renamed, and the folder is flushed last.
 */
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_name.h"

namespace diarygen {

namespace {

// A read may return less than asked, so only 0 means the end. After a failure bytes keeps what was
// read so far.
bool read_all(int fd, std::string& bytes) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

mode_t new_file_mode() {
  static const mode_t mode = [] {
    // The mask can be read only by setting it, so it is put back at once, and the result is kept
    // for later calls. A mask of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

std::string folder_of(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return file.substr(0, slash);
}

// Flushes the folder entry the rename changed. Failure is not reported, as the new file is already
// in place.
void sync_folder(const std::string& file) {
  const int fd = ::open(folder_of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::optional<std::string> read_file_bytes(const std::wstring& file_name) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer that never comes.
  const int fd = ::open(to_file_name(file_name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info;
  std::string bytes;
  // Only regular files are read: a FIFO or a device could block or never end.
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (ok) {
    bytes.reserve(static_cast<size_t>(info.st_size));
    ok = read_all(fd, bytes);
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return bytes;
}

replace_result replace_file(const std::wstring& file_name, const std::string& bytes, bool durable) {
  const std::string target = to_file_name(file_name);
  mode_t mode = new_file_mode();
  struct stat info;
  if (::stat(target.c_str(), &info) == 0) {
    // A rename needs write permission on the folder only, so without this check a read-only target
    // would be replaced.
    if (S_ISDIR(info.st_mode) || ::access(target.c_str(), W_OK) != 0) {
      return replace_result::open_failed;
    }
    mode = info.st_mode & 07777;
  }

  const size_t slash = target.rfind('/');
  // "d/a.txt" gives "d/.a.txt.XXXXXX": the same folder, because rename cannot cross file systems.
  std::string temp = target.substr(0, slash == std::string::npos ? 0 : slash + 1) + "." +
                     target.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return replace_result::open_failed;

  // mkstemp creates the file for its owner alone, so the mode must be set.
  bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, bytes);
  if (ok && durable) ok = ::fsync(fd) == 0;
  // close comes first in the expression so that it runs after a failed write too; it can itself
  // report a write error.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return replace_result::write_failed;
  }
  if (durable) sync_folder(target);
  return replace_result::written;
}

}  // namespace diarygen
