// Replacing a file safely: a failed write never leaves the old file
// damaged. A file just read is written over in place and put back from the bytes read should the
// write fail; any other goes to a temporary file beside the target, without a name while it is
// written where the system allows, which is renamed over it only when every byte was written and
// the file closed. SIGINT, SIGTERM and SIGHUP are held while a file is half written or a
// temporary file has a name, so that they end the run between two files.
#ifndef DIARYGEN_HOST_FILE_REPLACE_H_
#define DIARYGEN_HOST_FILE_REPLACE_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_read.h"
#include "host/status.h"

namespace diarygen {

// Replaces file_name by bytes. A failure before anything was written: nothing could be created
// beside the target, or the target exists and may not be written; the old file is untouched. A
// write failure: a write, the flush or the rename failed; the old file holds its old bytes again
// (unless even putting them back failed) and no temporary file is left. With durable, the data and
// the rename are forced to disk before returning. facts, from a read of the file just before, saves
// looking it up again (without them, the file is read first unless durable); when they hold its
// bytes, it has one name and its folder may be written, the file is written over in place unless
// durable. A file that does not exist yet is created and written (there is no old file to keep);
// should that fail, the part written is removed. A temporary file that a killed run left named
// (".name.diarygen-new" beside the target) is removed when the target is next replaced through one.
status replace_file(const std::wstring& file_name, const std::string& bytes, bool durable,
                    const file_facts* facts = nullptr);
// The same with the bytes given as consecutive pieces.
status replace_file(const std::wstring& file_name, const std::vector<std::string_view>& bytes,
                    bool durable, const file_facts* facts = nullptr);

// Creates file_name holding bytes, where nothing of that name exists: never over a file, not
// even one made a moment before. Something there already is a failure before anything was
// changed whose already_exists() holds; should writing fail, the part written is removed.
status create_new_file(const std::wstring& file_name, const std::string& bytes);

class known_folders;

// Whether a file_access changes files, or only tells what it would change (a dry run): then
// every replace, folder made and removal is taken as done and nothing is changed; reads are
// real.
enum class file_changes { made, dry_run };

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
  explicit file_access(file_changes changes = file_changes::made);
  ~file_access();
  file_access(const file_access&) = delete;
  file_access& operator=(const file_access&) = delete;

  // As read_file_bytes.
  status read(const std::wstring& file_name, file_bytes& bytes, file_facts* facts = nullptr);

  // As replace_file.
  status replace(const std::wstring& file_name, const std::string& bytes, bool durable,
                 const file_facts* facts = nullptr);
  status replace(const std::wstring& file_name, const std::vector<std::string_view>& bytes,
                 bool durable, const file_facts* facts = nullptr);

  // Makes the folder name (its file-system name), empty; it is then the folder known. made is
  // false when a folder is there already, which is no failure.
  status make_folder(const std::string& name, bool& made);

  // Removes the file file_name (a link itself, not what it leads to). Nothing there is a failure
  // whose reason tells it is missing, and so is a folder, a FIFO or a device, which it never
  // removes.
  status remove(const std::wstring& file_name);
  // Removes the folder name when it is empty; a failure otherwise (and always in a dry run).
  status remove_folder(const std::wstring& name);

 private:
  std::unique_ptr<known_folders> known_;
  file_changes changes_;
};

}  // namespace diarygen

#endif  // DIARYGEN_HOST_FILE_REPLACE_H_
