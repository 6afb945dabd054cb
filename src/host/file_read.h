// Reading a whole file as bytes, and what the read finds out about the file on the way, so that
// replacing it right afterwards (host/file_replace.h) need not look it up again.
#ifndef DIARYGEN_HOST_FILE_READ_H_
#define DIARYGEN_HOST_FILE_READ_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/native_file.h"
#include "host/status.h"

namespace diarygen {

// The bytes of a file as read: the buffer is not zero-initialised before the read, as a run
// reads every page it may rewrite. Copies share the bytes.
class file_bytes {
 public:
  std::string_view view() const { return std::string_view(data_.get(), size_); }
  operator std::string_view() const { return view(); }  // NOLINT: stands in for its bytes
  size_t size() const { return size_; }

  // Reads what file holds from its position to its end; expected is its size as the system gave
  // it.
  status read_from(native_file file, size_t expected);

  friend bool operator==(const file_bytes& a, std::string_view b) { return a.view() == b; }

 private:
  // The room the next read goes to, at data_ + size_, the buffer made twice as large when it is
  // full: how many bytes fit there. capacity is the buffer's size, 0 before the first read.
  size_t room_to_read(size_t& capacity, size_t expected);

  std::shared_ptr<char[]> data_;
  size_t size_ = 0;
};

// What tells a regular file's state apart without reading it: a file written, edited or put back
// in its place changes at least one of these.
struct file_stamp {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;  // its last write, in nanoseconds since 1970
  std::int64_t changed_ns = 0;   // its last change of status (a write, a rename, a chmod)
  std::uint64_t inode = 0;

  friend bool operator==(const file_stamp& a, const file_stamp& b) {
    return a.size == b.size && a.modified_ns == b.modified_ns && a.changed_ns == b.changed_ns &&
           a.inode == b.inode;
  }
  friend bool operator!=(const file_stamp& a, const file_stamp& b) { return !(a == b); }
};

// What reading a file found out about it, so that replacing it right afterwards can write over
// it in place and put its bytes back should that fail.
struct file_facts {
  bool missing = false;  // it could not be opened because it does not exist
  bool regular = false;  // it was opened and is a regular file, with these permission bits
  unsigned mode = 0;
  unsigned links = 0;                    // and this many names
  std::optional<std::int64_t> modified;  // once opened, whatever its kind: seconds since 1970
  std::optional<file_stamp> stamp;       // of a regular file, as it was read
  std::optional<file_bytes> bytes;       // all of its bytes, when they could be read
};

// Reads the regular file file_name into bytes. A file that cannot be opened or read, or that is
// no regular file (a folder, a FIFO, a device: never read, as they could block or never end), is
// a failure with the system's reason. facts, when given, receives what was found out on the way.
status read_file_bytes(const std::wstring& file_name, file_bytes& bytes,
                       file_facts* facts = nullptr);

// The stamp of the regular file file_name (links followed); nothing when there is none to be
// looked at there.
std::optional<file_stamp> stamp_of(const std::wstring& file_name);

// The reason of a failure to read what is no regular file.
std::error_code not_a_regular_file();

}  // namespace diarygen

#endif  // DIARYGEN_HOST_FILE_READ_H_
