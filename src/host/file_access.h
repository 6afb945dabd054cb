// The way a run changes the files it writes: for real, or, for a dry run, not at all while
// telling the same as a real run would.
#ifndef DIARYGEN_HOST_FILE_ACCESS_H_
#define DIARYGEN_HOST_FILE_ACCESS_H_

#include <string>
#include <string_view>
#include <vector>

#include "host/file_read.h"
#include "host/status.h"

namespace diarygen {

// Whether a file_access changes files, or only tells what it would change (a dry run): then
// every replace, folder made and removal is taken as done and nothing is changed. Reads are
// always real, so that a dry run tells which pages are unchanged.
enum class file_changes { made, dry_run };

class file_access {
 public:
  explicit file_access(file_changes changes = file_changes::made) : changes_(changes) {}

  // As replace_file.
  status replace(const std::wstring& file_name, const std::string& bytes, bool durable,
                 const file_facts* facts = nullptr);
  status replace(const std::wstring& file_name, const std::vector<std::string_view>& bytes,
                 bool durable, const file_facts* facts = nullptr);

  // As host::create_folder.
  status make_folder(const std::wstring& p, bool& made);

  // As host::remove_file and host::remove_empty_folder; a dry run removes no folder, as it
  // removed none of the files in it.
  status remove(const std::wstring& file_name);
  status remove_folder(const std::wstring& p);

 private:
  bool dry_run() const { return changes_ == file_changes::dry_run; }

  file_changes changes_;
};

}  // namespace diarygen

#endif  // DIARYGEN_HOST_FILE_ACCESS_H_
