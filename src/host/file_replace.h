// Replacing a file safely: a failed write never leaves the old file
// damaged. A file just read is written over in place and put back from the bytes read should the
// write fail; any other goes to a temporary file beside the target, without a name while it is
// written where the system allows, which is renamed over it only when every byte was written and
// the file closed. SIGINT, SIGTERM and SIGHUP are held while a file is half written or a
// temporary file has a name, so that they end the run between two files.
#ifndef DIARYGEN_HOST_FILE_REPLACE_H_
#define DIARYGEN_HOST_FILE_REPLACE_H_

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
// The bytes are given as consecutive pieces.
status replace_file(const std::wstring& file_name, const std::vector<std::string_view>& bytes,
                    bool durable, const file_facts* facts = nullptr);
// The same with the bytes in one piece.
inline status replace_file(const std::wstring& file_name, const std::string& bytes, bool durable,
                           const file_facts* facts = nullptr) {
  return replace_file(file_name, std::vector<std::string_view>{bytes}, durable, facts);
}

// Creates file_name holding bytes, where nothing of that name exists: never over a file, not
// even one made a moment before. Something there already is a failure before anything was
// changed whose already_exists() holds; should writing fail, the part written is removed.
status create_new_file(const std::wstring& file_name, const std::string& bytes);
}  // namespace diarygen

#endif  // DIARYGEN_HOST_FILE_REPLACE_H_
