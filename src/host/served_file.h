// The files a local server may send: only regular files whose real path, every link followed,
// lies below the folder it serves. They are opened without blocking, so that a FIFO, a device
// or a socket placed there is never read, and read in parts, so that a large file is never held
// whole.
#ifndef DIARYGEN_HOST_SERVED_FILE_H_
#define DIARYGEN_HOST_SERVED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace diarygen::host {

// An open regular file; moves, never copies, and closes itself.
class served_file {
 public:
  served_file(served_file&& other) noexcept;
  served_file& operator=(served_file&& other) noexcept;
  ~served_file();
  served_file(const served_file&) = delete;
  served_file& operator=(const served_file&) = delete;

  const std::string& name() const { return name_; }  // its real path, in UTF-8
  std::uint64_t size() const { return size_; }       // its size when it was opened

  // Reads up to size bytes at offset into data: the count read, 0 at the end of the file;
  // nothing when the read failed.
  std::optional<std::size_t> read_at(std::uint64_t offset, char* data, std::size_t size) const;
  // False once the file was written or cut since it was opened (its size, modification or
  // status-change time differs), or its status cannot be read: the bytes read from then on may
  // belong to another text.
  bool unchanged() const;

 private:
  struct status {
    std::uint64_t size = 0;
    std::int64_t modified_seconds = 0, modified_nanoseconds = 0;
    std::int64_t changed_seconds = 0, changed_nanoseconds = 0;
    bool operator==(const status& other) const;
  };
  served_file(int fd, std::string name, const status& opened);
  static std::optional<status> status_of(int fd);
  friend std::optional<served_file> open_file_below(const std::wstring&, const std::string&);

  int fd_ = -1;
  std::string name_;
  std::uint64_t size_ = 0;
  status opened_;
};

// The regular file at relative (a path of UTF-8 names below root, without "." or ".."
// components), or a folder's index.html; nothing when there is none, when it is no regular file,
// or when what it leads to lies outside root.
std::optional<served_file> open_file_below(const std::wstring& root, const std::string& relative);

}  // namespace diarygen::host

#endif  // DIARYGEN_HOST_SERVED_FILE_H_
