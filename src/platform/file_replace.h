// Reading a whole file, and replacing a file safely: the new bytes go to a temporary file beside
// the target, which is renamed over it only when every byte was written and the file closed, so
// a failed write never leaves the old file damaged.
#ifndef DIARYGEN_PLATFORM_FILE_REPLACE_H_
#define DIARYGEN_PLATFORM_FILE_REPLACE_H_

#include <optional>
#include <string>

namespace diarygen {

// The bytes of a regular file; nothing when it cannot be opened or read (or is a folder).
std::optional<std::string> read_file_bytes(const std::wstring& file_name);

enum class replace_result { written, open_failed, write_failed };

// Replaces file_name by bytes. open_failed: nothing could be created beside the target, or the
// target exists and may not be written; the old file is untouched. write_failed: a write, the
// flush or the rename failed; the old file is untouched and the temporary file removed. With
// durable, the data and the rename are forced to disk before returning.
replace_result replace_file(const std::wstring& file_name, const std::string& bytes, bool durable);

}  // namespace diarygen

#endif  // DIARYGEN_PLATFORM_FILE_REPLACE_H_
