// The host's file operations that the file-system layer is built on, on names in their wide
// form, reached through std::filesystem and the system with names encoded as UTF-8. Failures are
// raised as std::filesystem::filesystem_error, which names the operation, the path and the system's
// reason.
#ifndef DIARYGEN_HOST_FILE_SYSTEM_H_
#define DIARYGEN_HOST_FILE_SYSTEM_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/file_replace.h"

namespace diarygen::host {

// True when an entry of any kind exists at p (links followed); false when it or a folder on
// the way is missing. Any other failure raises.
bool exists(const std::wstring& p);

// True when p names a folder (links followed); false when missing. Any other failure raises.
bool is_folder(const std::wstring& p);

// The modification time of p in seconds since 1970-01-01 00:00:00 UTC.
std::int64_t last_write_time(const std::wstring& p);

// A folder as the host knows it (device and inode), whatever path leads to it; nothing when
// it cannot be told.
using folder_identity = std::pair<std::uint64_t, std::uint64_t>;
std::optional<folder_identity> identity_of(const std::wstring& folder);

// Creates the folder p through files: true when created, false when a folder already exists
// there. Raises in every other case (missing parent, a file in the way, access refused).
bool create_folder(file_access& files, const std::wstring& p);

// The working folder of the process.
std::wstring current_folder();

// Makes folder (a file name as given on the command line) the current folder, so that a run
// reads, writes and prints every name as a run started there does. The system's reason when
// it cannot, nothing otherwise.
std::optional<std::string> enter_folder(const std::string& folder);

// The kind of a listed entry as the listing tells it, without looking the entry up: unknown for
// a link (whose target may be anything) or when the host does not tell.
enum class listed_kind { unknown, file, folder };

struct listed_name {
  std::wstring name;
  listed_kind kind;
};

// The entries of folder in the host's enumeration order, "." and ".." left out.
std::vector<listed_name> folder_entries(const std::wstring& folder);

}  // namespace diarygen::host

#endif  // DIARYGEN_HOST_FILE_SYSTEM_H_
