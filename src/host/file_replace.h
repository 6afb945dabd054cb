// Reading a whole file, and replacing a file safely: a failed write never leaves the old file
// damaged. A file just read is written over in place and put back from the bytes read should the
// write fail; any other goes to a temporary file beside the target, without a name while it is
// written where the system allows, which is renamed over it only when every byte was written and
// the file closed. SIGINT, SIGTERM and SIGHUP are held while a file is half written or a
// temporary file has a name, so that they end the run between two files.
#ifndef DIARYGEN_HOST_FILE_REPLACE_H_
#define DIARYGEN_HOST_FILE_REPLACE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace diarygen {

// The bytes of a file as read: the room for them is not filled with anything before the read,
// as a run reads every page it may rewrite. Copies share the bytes.
class file_bytes {
 public:
  std::string_view view() const { return std::string_view(data_.get(), size_); }
  operator std::string_view() const { return view(); }  // NOLINT: stands in for its bytes
  size_t size() const { return size_; }

  // Reads what fd holds from its position to its end; expected is its size as fstat told it.
  bool read_from(int fd, size_t expected);

  friend bool operator==(const file_bytes& a, std::string_view b) { return a.view() == b; }

 private:
  std::shared_ptr<char[]> data_;
  size_t size_ = 0;
};

// What reading a file found out about it, so that replacing it right afterwards need not look
// it up again, and can write over it in place and put its bytes back should that fail.
struct file_facts {
  bool missing = false;  // it could not be opened because it does not exist
  bool regular = false;  // it was opened and is a regular file, with these permission bits
  unsigned mode = 0;
  unsigned links = 0;               // and this many names
  std::optional<file_bytes> bytes;  // all of its bytes, when they could be read
};

// The bytes of a regular file; nothing when it cannot be opened or read (or is a folder). When
// modified is given and the file could be opened (whatever its kind), it receives the file's
// modification time in seconds since 1970-01-01 00:00:00 UTC, as stat() gives it. facts, when
// given, receives what was found out on the way.
std::optional<file_bytes> read_file_bytes(const std::wstring& file_name,
                                          std::optional<std::int64_t>* modified = nullptr,
                                          file_facts* facts = nullptr);

enum class replace_result { written, open_failed, write_failed };

// Replaces file_name by bytes. open_failed: nothing could be created beside the target, or the
// target exists and may not be written; the old file is untouched. write_failed: a write, the
// flush or the rename failed; the old file holds its old bytes again (unless even putting them
// back failed) and no temporary file is left. With durable, the data and the rename are forced
// to disk before returning. facts, from a read of the file just before, saves looking it up
// again (without them, the file is read first unless durable); when they hold its bytes, it has
// one name and its folder may be written, the file is written over in place unless durable. A file
// that does not exist yet is created and written (there is no old file to keep); should that fail,
// the part written is removed. A temporary file that a killed run left named (".name.diarygen-new"
// beside the target) is removed when the target is next replaced through one.
replace_result replace_file(const std::wstring& file_name, const std::string& bytes, bool durable,
                            const file_facts* facts = nullptr);
// The same with the bytes given as consecutive pieces.
replace_result replace_file(const std::wstring& file_name,
                            const std::vector<std::string_view>& bytes, bool durable,
                            const file_facts* facts = nullptr);

class known_folders;

// The way a run reaches the files it reads and writes, faster than the plain functions above
// with the same results. It keeps a descriptor of the folder it opened a file in last, as a run
// opens many files in each folder one after another and walking the whole path again for each
// costs the system more than the open itself (a folder moved elsewhere meanwhile is still the
// one opened). And it knows the folder it made last, while nothing else was made beside it: that
// held nothing when made, so a file in it that was not made since through this object is
// missing without asking the system, which costs as much as making the file. Every file made in
// a folder it made must be made through it.
class file_access {
 public:
  file_access();
  ~file_access();
  file_access(const file_access&) = delete;
  file_access& operator=(const file_access&) = delete;

  // As read_file_bytes.
  std::optional<file_bytes> read(const std::wstring& file_name,
                                 std::optional<std::int64_t>* modified = nullptr,
                                 file_facts* facts = nullptr);

  // As replace_file.
  replace_result replace(const std::wstring& file_name, const std::string& bytes, bool durable,
                         const file_facts* facts = nullptr);
  replace_result replace(const std::wstring& file_name, const std::vector<std::string_view>& bytes,
                         bool durable, const file_facts* facts = nullptr);

  // Makes the folder name (its file-system name), empty; it is then the folder known. True when
  // made; false when it cannot be made, error then telling why, or when a folder is there
  // already, error then cleared.
  bool make_folder(const std::string& name, std::error_code& error);

 private:
  std::unique_ptr<known_folders> known_;
};

}  // namespace diarygen

#endif  // DIARYGEN_HOST_FILE_REPLACE_H_
