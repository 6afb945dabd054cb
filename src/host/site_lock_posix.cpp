#include "host/site_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "text/file_name.h"

namespace diarygen {

namespace {

// A lock on the whole file. A record lock rather than flock(), as the system then reports which
// process holds it.
struct flock whole_file(short type) {
  struct flock region = {};
  region.l_type = type;
  region.l_whence = SEEK_SET;
  return region;
}

// The process that holds the lock of fd, 0 when the system does not say.
long holder_of(int fd) {
  struct flock region = whole_file(F_WRLCK);
  return ::fcntl(fd, F_GETLK, &region) == 0 && region.l_type != F_UNLCK ? region.l_pid : 0;
}

int lock_waiting(int fd) {
  struct flock region = whole_file(F_WRLCK);
  int result;
  do {
    result = ::fcntl(fd, F_SETLKW, &region);
  } while (result != 0 && errno == EINTR);
  return result;
}

// True when name is still the file fd was opened as: the run that held the lock before may have
// removed it meanwhile, and a lock on a removed file keeps nobody out.
bool still_named(int fd, const std::string& name) {
  struct stat opened;
  struct stat named;
  return ::fstat(fd, &opened) == 0 && ::stat(name.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

site_lock::~site_lock() {
  if (file_ < 0) return;
  ::unlink(to_file_name(kSiteLockName).c_str());
  ::close(file_);
}

status site_lock::take(const std::function<void(long holder)>& waiting) {
  const std::string name = to_file_name(kSiteLockName);
  bool told = false;
  for (;;) {
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return status::open_failure(errno);
    struct flock region = whole_file(F_WRLCK);
    if (::fcntl(fd, F_SETLK, &region) != 0) {
      if (errno != EACCES && errno != EAGAIN) {
        const status failed = status::open_failure(errno);
        ::close(fd);
        return failed;
      }
      if (!told) waiting(holder_of(fd));
      told = true;
      if (lock_waiting(fd) != 0) {
        const status failed = status::open_failure(errno);
        ::close(fd);
        return failed;
      }
    }
    if (still_named(fd, name)) {
      file_ = fd;
      return status();
    }
    ::close(fd);
  }
}

}  // namespace diarygen
