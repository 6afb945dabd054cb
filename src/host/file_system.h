// The host's file operations that the file-system layer is built on, on names in their wide
// form, reached through std::filesystem and the system with names encoded as UTF-8. Each returns
// its status; the value it finds goes to its last argument.
#ifndef DIARYGEN_HOST_FILE_SYSTEM_H_
#define DIARYGEN_HOST_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/status.h"

namespace diarygen::host {

// The length of the root a path (in its stored form, "/" between its parts) begins with, 0 for
// a relative path: "/" on POSIX systems; on Windows also a drive's, "C:/", and a network
// share's, "//server/share/" (its last "/" only when the text goes on).
size_t root_length(std::wstring_view stored);

// What is at a path, links followed: nothing (it or a folder on the way is missing, which is
// no failure), a regular file, a folder, or anything else (a FIFO, a device, a socket). A listing
// gives unknown for a link, whose target may be anything, and where the host does not say.
enum class entry_kind { unknown, missing, file, folder, other };
status kind_of(const std::wstring& p, entry_kind& kind);

// The modification time of p in seconds since 1970-01-01 00:00:00 UTC.
status last_write_time(const std::wstring& p, std::int64_t& seconds);

// A folder as the host knows it (device and inode), whatever path leads to it.
using folder_identity = std::pair<std::uint64_t, std::uint64_t>;
status identity_of(const std::wstring& folder, folder_identity& identity);

// Creates the folder p; made is false when a folder already exists there, which is no failure
// (a missing parent, a file in the way or access refused are).
status create_folder(const std::wstring& p, bool& made);

// Whether remove_file would remove file_name: a regular file or a link. Nothing there is a
// failure whose reason tells it is missing, and so is a folder, a FIFO or a device.
status removable_file(const std::wstring& file_name);

// Removes file_name (a link itself, not what it leads to) when removable_file allows it.
status remove_file(const std::wstring& file_name);

// Removes the folder p when it is empty; a failure otherwise.
status remove_empty_folder(const std::wstring& p);

// The working folder of the process.
status current_folder(std::wstring& folder);

// Makes folder (a file name as given on the command line) the current folder, so that a run
// reads, writes and prints every name as a run started there does.
status enter_folder(const std::string& folder);

struct listed_name {
  std::wstring name;
  entry_kind kind;  // as the listing gives it, without looking the entry up
};

// The entries of folder in the host's enumeration order, "." and ".." left out.
status folder_entries(const std::wstring& folder, std::vector<listed_name>& entries);

}  // namespace diarygen::host

#endif  // DIARYGEN_HOST_FILE_SYSTEM_H_
