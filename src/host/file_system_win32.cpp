/*
 * Carries out the file operations with the wide Win32 calls; paths go through system_path, except
 * for the folder to enter. A failed call leaves its reason in the thread's last error, which a
 * later call may replace, so it is fetched before further system calls and turned into a reason
 * for the status. Removing a file first asks removable_file, and a listing takes kinds from the
 * found data alone, without opening the entries.
 */
#include "host/file_system.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "host/win32_support.h"
#include "text/file_name.h"

namespace diarygen::host {

namespace {

using win32::last_reason;
using win32::system_path;

bool attributes_of(const std::wstring& p, WIN32_FILE_ATTRIBUTE_DATA& data) {
  return ::GetFileAttributesExW(system_path(p).c_str(), GetFileExInfoStandard, &data) != 0;
}

std::wstring with_slashes(std::wstring name) {
  std::replace(name.begin(), name.end(), L'\\', L'/');
  return name;
}

}  // namespace

// "//server/share/x" gives 15, its later slashes being found at 8 and 14; "//server/share" gives
// its whole length, 14, and "//server" 8. "C:/x" gives 3, "C:x" 0 for want of a slash after the
// colon, and "/x" 1.
size_t root_length(std::wstring_view stored) {
  if (stored.size() >= 2 && stored[0] == L'/' && stored[1] == L'/') {
    const size_t server_end = stored.find(L'/', 2);
    if (server_end == std::wstring_view::npos) return stored.size();
    const size_t share_end = stored.find(L'/', server_end + 1);
    return share_end == std::wstring_view::npos ? stored.size() : share_end + 1;
  }
  if (stored.size() >= 3 && stored[1] == L':' && stored[2] == L'/' &&
      ((stored[0] >= L'A' && stored[0] <= L'Z') || (stored[0] >= L'a' && stored[0] <= L'z'))) {
    return 3;
  }
  return !stored.empty() && stored[0] == L'/';
}

status kind_of(const std::wstring& p, entry_kind& kind) {
  kind = entry_kind::missing;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!attributes_of(p, data)) {
    const DWORD error = ::GetLastError();
    // A name that Windows does not accept cannot belong to an entry, so it counts as missing and
    // not as a failure.
    if (win32::is_missing(error) || error == ERROR_INVALID_NAME) return status();
    return status::open_failure(win32::reason_of(error));
  }
  kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? entry_kind::folder
         : (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0  ? entry_kind::other
                                                                 : entry_kind::file;
  return status();
}

status last_write_time(const std::wstring& p, std::int64_t& seconds) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!attributes_of(p, data)) return status::open_failure(last_reason());
  seconds = win32::unix_seconds(data.ftLastWriteTime);
  return status();
}

// The volume's serial number and the file's index on it, which a folder keeps whatever name
// leads to it.
status identity_of(const std::wstring& folder, folder_identity& identity) {
  // Access 0 is enough to query the identity, and the three share modes let others keep using the
  // folder. CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
  win32::handle opened(::CreateFileW(system_path(folder).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!opened.valid() || !::GetFileInformationByHandle(opened.get(), &info)) {
    return status::open_failure(last_reason());
  }
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. With
  // high 1 and low 2 the index is 0x100000002.
  identity =
      folder_identity(info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
  return status();
}

status create_folder(const std::wstring& p, bool& made) {
  const std::wstring name = system_path(p);
  made = ::CreateDirectoryW(name.c_str(), nullptr) != 0;
  if (made) return status();
  // Read before GetFileAttributesW can replace it. ERROR_ALREADY_EXISTS is also given for a file
  // of that name, so the folder attribute decides whether this is a success.
  const DWORD error = ::GetLastError();
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return status();
  }
  return status::open_failure(win32::reason_of(error, name));
}

status removable_file(const std::wstring& file_name) {
  const DWORD attributes = ::GetFileAttributesW(system_path(file_name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return status::open_failure(last_reason());
  // What took the file's place is none of the run's files; a link to a folder is a folder.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || (attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
    return status::open_failure(ENOENT);
  }
  return status();
}

status remove_file(const std::wstring& file_name) {
  const status removable = removable_file(file_name);
  if (!removable.ok()) return removable;
  if (!::DeleteFileW(system_path(file_name).c_str())) return status::open_failure(last_reason());
  return status();
}

status remove_empty_folder(const std::wstring& p) {
  if (!::RemoveDirectoryW(system_path(p).c_str())) return status::open_failure(last_reason());
  return status();
}

// The folder with "/" between its parts, as every path of a run is held.
status current_folder(std::wstring& folder) {
  const std::wstring current = win32::current_folder();
  if (current.empty()) return status::open_failure(last_reason());
  folder = with_slashes(current);
  return status();
}

status enter_folder(const std::string& folder) {
  return ::SetCurrentDirectoryW(from_file_name(folder).c_str()) != 0
             ? status()
             : status::open_failure(last_reason());
}

namespace {

// The kind the listing gave; a link (a reparse point of any kind) is left unknown.
entry_kind kind_listed(const WIN32_FIND_DATAW& found) {
  // Tested first because a link to a folder carries the directory attribute as well and would
  // otherwise be listed as a folder.
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return entry_kind::unknown;
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return entry_kind::folder;
  return entry_kind::file;
}

bool is_dot_name(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

}  // namespace

status folder_entries(const std::wstring& folder, std::vector<listed_name>& entries) {
  entries.clear();
  std::wstring pattern = system_path(folder);
  if (!pattern.empty() && pattern.back() != L'/' && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  const HANDLE search =
      ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                         FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    // Kept because the attribute query below may replace the last error. That query runs only for
    // ERROR_PATH_NOT_FOUND, to tell a file from a missing folder.
    const DWORD error = ::GetLastError();
    // A name that is a file, not a folder, is refused as listing one is elsewhere.
    if (error == ERROR_DIRECTORY || (error == ERROR_PATH_NOT_FOUND && [&] {
          const DWORD attributes = ::GetFileAttributesW(system_path(folder).c_str());
          return attributes != INVALID_FILE_ATTRIBUTES &&
                 (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        }())) {
      return status::open_failure(ENOTDIR);
    }
    // No match at all, not even ".", is what the root of an empty drive gives, so this is a
    // listing without entries.
    return error == ERROR_FILE_NOT_FOUND ? status() : status::open_failure(win32::reason_of(error));
  }
  status listed;
  do {
    if (!is_dot_name(found.cFileName)) entries.push_back({found.cFileName, kind_listed(found)});
  } while (::FindNextFileW(search, &found));
  // FindNextFileW returns zero at the end as well as on failure, and only the last error tells
  // which. It is read before FindClose, which may replace it; entries listed so far are kept.
  if (::GetLastError() != ERROR_NO_MORE_FILES) listed = status::open_failure(last_reason());
  ::FindClose(search);
  return listed;
}

}  // namespace diarygen::host
