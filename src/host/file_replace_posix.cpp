#include "host/file_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "text/file_name.h"

namespace diarygen {

namespace {

// Writes every piece, in order, with as few calls as the system allows; written, when given,
// counts the bytes that were written, also when not all could be.
bool write_all(int fd, const std::vector<std::string_view>& pieces, size_t* written = nullptr) {
  std::vector<iovec> left;
  left.reserve(pieces.size());
  for (const std::string_view piece : pieces) {
    if (!piece.empty()) left.push_back({const_cast<char*>(piece.data()), piece.size()});
  }
  size_t first = 0;
  while (first < left.size()) {
    const int count = static_cast<int>(std::min<size_t>(left.size() - first, IOV_MAX));
    ssize_t n = ::writev(fd, left.data() + first, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Skips what was written, which may end within a piece.
    while (n > 0) {
      iovec& piece = left[first];
      const size_t taken = std::min(static_cast<size_t>(n), piece.iov_len);
      piece.iov_base = static_cast<char*>(piece.iov_base) + taken;
      piece.iov_len -= taken;
      n -= static_cast<ssize_t>(taken);
      if (written != nullptr) *written += taken;
      if (piece.iov_len == 0) ++first;
    }
  }
  return true;
}

// Writes bytes at the start of fd.
bool write_at_start(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Holds SIGINT, SIGTERM and SIGHUP while it lives: one that comes meanwhile ends the run as it
// would have (its action is left as it is) once the file at hand is whole again.
class interruptions_held {
 public:
  interruptions_held() {
    sigset_t held;
    ::sigemptyset(&held);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~interruptions_held() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  interruptions_held(const interruptions_held&) = delete;
  interruptions_held& operator=(const interruptions_held&) = delete;

 private:
  sigset_t before_;
};

// The process's creation mask as the system reports it, without setting it: umask can only be
// read by setting it, which would let a file another thread creates meanwhile take a mode of 0666.
std::optional<mode_t> reported_creation_mask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
  }
  return std::nullopt;
}

mode_t creation_mask() {
  static const mode_t mask = [] {
    if (const std::optional<mode_t> reported = reported_creation_mask()) return *reported;
    const mode_t current = ::umask(0);
    ::umask(current);
    return current;
  }();
  return mask;
}

mode_t new_file_mode() { return static_cast<mode_t>(0666 & ~creation_mask()); }

// Creates a new file for writing with mode, as far as the creation mask lets it.
int create_file(const std::string& name, mode_t mode) {
  return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
}

// Gives the file mode (unless the creation mask left it so) and writes bytes.
status fill_file(int fd, mode_t mode, const std::vector<std::string_view>& bytes, bool durable) {
  const bool masked = (mode & ~creation_mask() & 0777) != mode;
  if ((masked && ::fchmod(fd, mode) != 0) || !write_all(fd, bytes) ||
      (durable && ::fsync(fd) != 0)) {
    return status::write_failure(errno);
  }
  return status();
}

// fill_file, then closes fd.
status finish_file(int fd, mode_t mode, const std::vector<std::string_view>& bytes, bool durable) {
  const status filled = fill_file(fd, mode, bytes, durable);
  if (::close(fd) != 0 && filled.ok()) return status::write_failure(errno);
  return filled;
}

// Allocates the disk space for a temporary file's bytes before they are written. Renaming a file
// over another makes ext4 (with its default auto_da_alloc) write out the new file's data that is
// not yet placed on disk, within the rename itself; room allocated in advance leaves none of that
// to do there, and the data is written back later like any other. Only a hint: where the file
// system cannot allocate in advance, the write goes on as it would have.
void reserve_room(int fd, const std::vector<std::string_view>& bytes) {
  off_t total = 0;
  for (const std::string_view piece : bytes) total += static_cast<off_t>(piece.size());
  if (total > 0) ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, total);
}

std::string folder_of(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return file.substr(0, slash);
}

// Forces the folder of file, and with it a rename into it, to disk.
status sync_folder(const std::string& file) {
  const int fd = ::open(folder_of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return status::write_failure(errno);
  const status synced = ::fsync(fd) == 0 ? status() : status::write_failure(errno);
  ::close(fd);
  return synced;
}

}  // namespace

// Reading goes on until a read gives nothing, or a short read ends a file of the expected size.
status file_bytes::read_from(int fd, size_t expected) {
  size_t capacity = 0;
  for (;;) {
    const size_t wanted = room_to_read(capacity, expected);
    const ssize_t n = ::read(fd, data_.get() + size_, wanted);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return status::open_failure(errno);
    }
    size_ += static_cast<size_t>(n);
    if (static_cast<size_t>(n) < wanted && size_ == expected) break;
  }
  return status();
}

namespace {

file_stamp stamp_from(const struct stat& info) {
  constexpr std::int64_t kBillion = 1000000000;
  return {static_cast<std::uint64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * kBillion + info.st_mtim.tv_nsec,
          static_cast<std::int64_t>(info.st_ctim.tv_sec) * kBillion + info.st_ctim.tv_nsec,
          static_cast<std::uint64_t>(info.st_ino)};
}

// What is read from fd, which file_name was opened as.
status read_opened(int fd, file_bytes& bytes, file_facts& facts) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return status::open_failure(errno);
  facts.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  if (S_ISDIR(info.st_mode)) return status::open_failure(EISDIR);
  // Only regular files are read: a FIFO or a device could block or never end.
  if (!S_ISREG(info.st_mode)) return status::open_failure(not_a_regular_file());
  facts.regular = true;
  facts.mode = info.st_mode & 07777;
  facts.links = static_cast<unsigned>(info.st_nlink);
  facts.stamp = stamp_from(info);
  return bytes.read_from(fd, static_cast<size_t>(info.st_size));
}

}  // namespace

std::optional<file_stamp> stamp_of(const std::wstring& file_name) {
  struct stat info;
  if (::stat(to_file_name(file_name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return stamp_from(info);
}

status read_file_bytes(const std::wstring& file_name, file_bytes& bytes, file_facts* facts) {
  file_facts found;
  file_facts& facts_found = facts != nullptr ? *facts : found;
  facts_found = file_facts{};
  const std::string name = to_file_name(file_name);
  // Without O_NONBLOCK, opening a FIFO would wait for a writer that never comes.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const status failed = status::open_failure(errno);
    facts_found.missing = errno == ENOENT;
    return failed;
  }
  const status read = read_opened(fd, bytes, facts_found);
  ::close(fd);
  if (read.ok()) facts_found.bytes = bytes;
  return read;
}

namespace {

size_t total_size(const std::vector<std::string_view>& bytes) {
  size_t total = 0;
  for (const std::string_view piece : bytes) total += piece.size();
  return total;
}

// Puts old back into fd whose first written bytes were written over: only those, as the rest
// may be more than the file-size limit allows to be written now, or room on a full disk.
void put_back(int fd, std::string_view old, size_t written) {
  write_at_start(fd, old.substr(0, written));
  if (written > old.size()) ::ftruncate(fd, static_cast<off_t>(old.size()));
}

// Writes bytes over the old ones of target, which the file facts describe, and cuts it to their
// length; should that fail, the old bytes are put back. Nothing when target cannot be opened for
// that as the file read (a link, or no file now): it is to be replaced the other way.
std::optional<status> overwrite(const std::string& target,
                                const std::vector<std::string_view>& bytes, const file_bytes& old) {
  // Without O_NONBLOCK, opening a FIFO put there meanwhile would wait for a reader.
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS) return status::open_failure(errno);
    return std::nullopt;
  }
  const size_t size = total_size(bytes);
  interruptions_held held;
  size_t written = 0;
  const bool ok = write_all(fd, bytes, &written) &&
                  (size >= old.size() || ::ftruncate(fd, static_cast<off_t>(size)) == 0);
  const int reason = errno;
  if (!ok) put_back(fd, old.view(), written);
  if (::close(fd) != 0 && ok) return status::write_failure(errno);
  return ok ? status() : status::write_failure(reason);
}

bool may_overwrite(const std::string& target, const file_facts* facts, bool durable) {
  if (durable || facts == nullptr || !facts->regular || facts->links != 1 || !facts->bytes) {
    return false;
  }
  // A folder that may not be written keeps its files as they are, as when they are replaced by
  // renaming.
  return ::access(folder_of(target).c_str(), W_OK) == 0;
}

// The name a temporary file for target has while it is renamed over target: one a run can
// recognise and remove should it be left by a run that was killed.
std::string temporary_name(const std::string& target) {
  const size_t slash = target.rfind('/');
  const size_t leaf = slash == std::string::npos ? 0 : slash + 1;
  return target.substr(0, leaf) + "." + target.substr(leaf) + ".diarygen-new";
}

// Gives the unnamed file fd the name temp, in place of one left by a run that was killed.
bool link_unnamed(int fd, const std::string& temp) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return true;
    }
    if (errno != EEXIST || ::unlink(temp.c_str()) != 0) return false;
  }
  return false;
}

// Creates temp for writing, in place of one left by a run that was killed.
int create_named(const std::string& temp, mode_t mode) {
  int fd = create_file(temp, mode);
  if (fd < 0 && errno == EEXIST && ::unlink(temp.c_str()) == 0) {
    fd = create_file(temp, mode);
  }
  return fd;
}

// Renames temp over target; removes temp should that fail.
status rename_over(const std::string& temp, const std::string& target) {
  if (::rename(temp.c_str(), target.c_str()) == 0) return status();
  const status failed = status::write_failure(errno);
  ::unlink(temp.c_str());
  return failed;
}

// Who owns a file.
struct file_owner {
  uid_t user;
  gid_t group;
};

// The owner of the file target, when there is one.
std::optional<file_owner> owner_of(const std::string& target) {
  struct stat info;
  if (::stat(target.c_str(), &info) != 0) return std::nullopt;
  return file_owner{info.st_uid, info.st_gid};
}

// Gives the new file fd the owner of the file it replaces, before its mode is set (a change of
// owner clears some mode bits): a run by root on a user's site leaves the user's files theirs. One
// who may not give a file away gives it the group alone if it may, or keeps it as its own.
void keep_owner(int fd, const std::optional<file_owner>& owner) {
  if (!owner || (owner->user == ::geteuid() && owner->group == ::getegid())) return;
  if (::fchown(fd, owner->user, owner->group) == 0) return;
  // Failing too, the file is the run's own, as any file it makes.
  if (::fchown(fd, static_cast<uid_t>(-1), owner->group) != 0) return;
}

// Writes bytes to a file without a name in target's folder, which gets a name only to be renamed
// over target. Nothing when the file system makes no unnamed files, or they cannot be linked
// (without /proc): nothing was made then.
std::optional<status> replace_by_unnamed(const std::string& target, mode_t mode,
                                         const std::optional<file_owner>& owner,
                                         const std::vector<std::string_view>& bytes, bool durable) {
  const int fd = ::open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR) return std::nullopt;
    return status::open_failure(errno);
  }
  keep_owner(fd, owner);
  reserve_room(fd, bytes);
  const status filled = fill_file(fd, mode, bytes, durable);
  if (!filled.ok()) {
    ::close(fd);
    return filled;
  }
  const std::string temp = temporary_name(target);
  interruptions_held held;
  if (!link_unnamed(fd, temp)) {
    const int reason = errno;
    ::close(fd);
    if (reason == ENOENT || reason == EPERM) return std::nullopt;
    return status::write_failure(reason);
  }
  if (::close(fd) != 0) {
    const status failed = status::write_failure(errno);
    ::unlink(temp.c_str());
    return failed;
  }
  return rename_over(temp, target);
}

// The same through a temporary file named from the start, for file systems that make no
// unnamed files.
status replace_by_named(const std::string& target, mode_t mode,
                        const std::optional<file_owner>& owner,
                        const std::vector<std::string_view>& bytes, bool durable) {
  const std::string temp = temporary_name(target);
  interruptions_held held;
  const int fd = create_named(temp, mode);
  if (fd < 0) return status::open_failure(errno);
  keep_owner(fd, owner);
  reserve_room(fd, bytes);
  const status finished = finish_file(fd, mode, bytes, durable);
  if (!finished.ok()) {
    ::unlink(temp.c_str());
    return finished;
  }
  return rename_over(temp, target);
}

// Where the link name leads, links followed to the end (a relative one from its own folder);
// name itself when it is no link, or the link's target is missing (that name is then made).
// Nothing for a loop of links.
std::optional<std::string> through_links(std::string name) {
  // The system's own limit on the links one look-up follows.
  constexpr int kMostLinks = 40;
  for (int followed = 0; followed <= kMostLinks; ++followed) {
    struct stat info;
    if (::lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return name;
    std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
    const ssize_t length = ::readlink(name.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<size_t>(length) >= target.size()) return name;
    target.resize(static_cast<size_t>(length));
    name = target.front() == '/' ? target : folder_of(name) + "/" + target;
  }
  return std::nullopt;
}

status replace_through(const std::wstring& file_name, const std::vector<std::string_view>& bytes,
                       bool durable, const file_facts* facts) {
  std::string target = to_file_name(file_name);
  // A file not read before is read now, so that it too can be written over in place.
  file_facts read_now;
  if (facts == nullptr && !durable) {
    file_bytes old;
    read_file_bytes(file_name, old, &read_now);
    facts = &read_now;
  }
  if (may_overwrite(target, facts, durable)) {
    const std::optional<status> result = overwrite(target, bytes, *facts->bytes);
    if (result) return *result;
  }
  mode_t mode = new_file_mode();
  bool exists;
  if (facts != nullptr && facts->regular) {
    exists = true;
    mode = facts->mode;
  } else if (facts != nullptr && facts->missing) {
    exists = false;
  } else {
    struct stat info;
    exists = ::stat(target.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) return status::open_failure(EISDIR);
    if (exists) mode = info.st_mode & 07777;
  }
  if (exists && ::access(target.c_str(), W_OK) != 0) return status::open_failure(errno);

  if (!exists && !durable) {
    interruptions_held held;
    const int fd = create_file(target, mode);
    if (fd >= 0) {
      const status finished = finish_file(fd, mode, bytes, false);
      if (!finished.ok()) ::unlink(target.c_str());
      return finished;
    }
    // Something that is no file (a dangling link, say) or a file made meanwhile: it is replaced
    // like any existing file.
    if (errno != EEXIST) return status::open_failure(errno);
  }

  // A link is written through: the file it leads to is replaced where it is (in place when it
  // may be), so that the link keeps leading to the new text. The plain ways above open no link.
  const std::optional<std::string> linked = through_links(target);
  if (!linked) return status::open_failure(ELOOP);
  if (*linked != target) {
    target = *linked;
    if (may_overwrite(target, facts, durable)) {
      const std::optional<status> result = overwrite(target, bytes, *facts->bytes);
      if (result) return *result;
    }
  }

  const std::optional<file_owner> owner = owner_of(target);
  std::optional<status> result = replace_by_unnamed(target, mode, owner, bytes, durable);
  if (!result) result = replace_by_named(target, mode, owner, bytes, durable);
  if (result->ok() && durable) return sync_folder(target);
  return *result;
}

}  // namespace

status replace_file(const std::wstring& file_name, const std::vector<std::string_view>& bytes,
                    bool durable, const file_facts* facts) {
  return replace_through(file_name, bytes, durable, facts);
}

status create_new_file(const std::wstring& file_name, const std::string& bytes) {
  const std::string target = to_file_name(file_name);
  const mode_t mode = new_file_mode();
  interruptions_held held;
  const int fd = create_file(target, mode);
  if (fd < 0) return status::open_failure(errno);
  const status finished = finish_file(fd, mode, {bytes}, false);
  if (!finished.ok()) ::unlink(target.c_str());
  return finished;
}

}  // namespace diarygen
