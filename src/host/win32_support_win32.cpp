/*
 * Translates between Windows conventions and those of the rest of the host: error codes into the
 * reasons a status carries, names into a form the wide file calls read literally, and file times
 * into Unix seconds. Names enter through system_path, which returns an ordinary one untouched and
 * sends the others to verbatim_form, which in turn asks current_folder to complete a relative one.
 * Results for relative names therefore depend on the process's current folder at the time of the
 * call.
 */
#include "host/win32_support.h"

#include <cerrno>
#include <cwctype>
#include <string_view>
#include <vector>

namespace diarygen::win32 {

// Codes mapped to the generic category compare equal to std::errc values, which is how
// status::missing() and already_exists() recognise them. Several Windows codes fold into one errno
// value, so the original code cannot be recovered from the result.
std::error_code reason_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return std::error_code(ENOENT, std::generic_category());
    case ERROR_DIRECTORY:
      return std::error_code(ENOTDIR, std::generic_category());
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return std::error_code(EACCES, std::generic_category());
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return std::error_code(EEXIST, std::generic_category());
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return std::error_code(ENOSPC, std::generic_category());
    case ERROR_DIR_NOT_EMPTY:
      return std::error_code(ENOTEMPTY, std::generic_category());
    case ERROR_FILENAME_EXCED_RANGE:
      return std::error_code(ENAMETOOLONG, std::generic_category());
    case ERROR_INVALID_NAME:
      return std::error_code(EINVAL, std::generic_category());
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return std::error_code(ENOMEM, std::generic_category());
    default:
      // The number stays a Windows code here, so it needs the system category: read as an errno
      // value it would name an unrelated error.
      return std::error_code(static_cast<int>(error), std::system_category());
  }
}

// Walks up from name to the nearest ancestor that exists. For "a.txt/b/c.html" with a.txt a file,
// "a.txt/b" has no attributes, then "a.txt" turns out not to be a folder, and the answer is
// ENOTDIR. Each turn shortens folder, so the loop ends. The error comes in as a value because
// GetFileAttributesW may overwrite the thread's last error.
std::error_code reason_of(DWORD error, const std::wstring& name) {
  if (error != ERROR_PATH_NOT_FOUND) return reason_of(error);
  std::wstring folder = name;
  for (;;) {
    const size_t separator = folder.find_last_of(L"/\\");
    if (separator == std::wstring::npos || separator == 0) break;
    folder.resize(separator);
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return std::error_code(ENOTDIR, std::generic_category());
    }
    break;
  }
  return reason_of(error);
}

// These are the same codes that reason_of turns into ENOENT, so a code added to one belongs in the
// other.
bool is_missing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_DRIVE || error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME;
}

namespace {

constexpr size_t kLongestOrdinaryName = 247;  // CreateDirectoryW's limit, below MAX_PATH's

bool is_separator(wchar_t c) { return c == L'/' || c == L'\\'; }

// The device names that a part of a name stands for, whatever follows its first ".".
bool is_device_name(std::wstring_view part) {
  // Only the text before the first "." counts, less any spaces at its end: "nul .txt" gives "NUL"
  // and is a device name, while "console" is not, as the whole stem must match.
  const std::wstring_view stem = part.substr(0, part.find(L'.'));
  std::wstring upper;
  for (wchar_t c : stem) upper += static_cast<wchar_t>(std::towupper(c));
  while (!upper.empty() && upper.back() == L' ') upper.pop_back();
  if (upper == L"CON" || upper == L"PRN" || upper == L"AUX" || upper == L"NUL" ||
      upper == L"CONIN$" || upper == L"CONOUT$") {
    return true;
  }
  return upper.size() == 4 &&
         (upper.compare(0, 3, L"COM") == 0 || upper.compare(0, 3, L"LPT") == 0) &&
         upper[3] >= L'1' && upper[3] <= L'9';
}

// True when some part of name would be read otherwise than as it is written.
bool has_unusual_part(std::wstring_view name) {
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !is_separator(name[end])) ++end;
    const std::wstring_view part = name.substr(start, end - start);
    // "." and ".." end in a dot but are ordinary steps in a path, so they are let through before
    // the test of the last character. Empty parts come from doubled or trailing separators, and
    // back() must not be called on them.
    if (!part.empty() && part != L"." && part != L"..") {
      if (is_device_name(part) || part.back() == L'.' || part.back() == L' ') return true;
    }
    start = end + 1;
  }
  return false;
}

// True for any name that starts with a drive, a colon and a separator, not just for the root
// itself. "C:a" fails, as it is relative to that drive's folder.
bool is_drive_root(std::wstring_view name) {
  return name.size() >= 3 && name[1] == L':' && is_separator(name[2]) &&
         ((name[0] >= L'A' && name[0] <= L'Z') || (name[0] >= L'a' && name[0] <= L'z'));
}

// name made complete by text alone, "\" between its parts, "." and ".." resolved, in the
// "\\?\" form.
std::wstring verbatim_form(const std::wstring& name) {
  std::wstring complete;
  std::wstring root;
  std::wstring_view rest;
  // A network name such as "\\server\share\a" becomes "\\?\UNC\server\share\a": its two leading
  // separators give way to the root.
  if (name.size() >= 2 && is_separator(name[0]) && is_separator(name[1])) {
    if (name.size() >= 4 && (name[2] == L'?' || name[2] == L'.') && is_separator(name[3])) {
      return name;  // already in a form the system takes as it is
    }
    root = L"\\\\?\\UNC\\";
    rest = std::wstring_view(name).substr(2);
  } else if (is_drive_root(name)) {
    root = L"\\\\?\\" + name.substr(0, 2) + L"\\";
    rest = std::wstring_view(name).substr(3);
  } else {
    // Other names are completed first and passed through again. With "C:\site" current, "/a."
    // becomes "C:/a." and then "\\?\C:\a.", while "a." becomes "\\?\C:\site\a.".
    const std::wstring current = current_folder();
    if (!name.empty() && is_separator(name[0])) {
      // Complete on the current drive.
      return verbatim_form(current.substr(0, 2) + name);
    }
    return verbatim_form(current + L"\\" + name);
  }
  // The system does not resolve "." and ".." or accept "/" in the "\\?\" form, so both are dealt
  // with here. "C:\a/.\b\..\c." keeps the parts a and "c." and gives "\\?\C:\a\c.". A ".." with
  // nothing left to remove is dropped. The views point into name, which outlives them.
  std::vector<std::wstring_view> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    const std::wstring_view part = rest.substr(start, end - start);
    if (part == L"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  complete = root;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) complete += L'\\';
    complete += parts[i];
  }
  return complete;
}

}  // namespace

std::wstring system_path(const std::wstring& name) {
  if (name.size() < kLongestOrdinaryName && !has_unusual_part(name)) {
    // A relative name is as long as the current folder makes it.
    const bool complete = is_drive_root(name) || (!name.empty() && is_separator(name[0]));
    // Called with no buffer, GetCurrentDirectoryW returns the folder's length plus one for the
    // ending NUL, and that one covers the separator between folder and name. A folder of 200
    // characters and a name of 50 make 251, too long for the ordinary form.
    if (complete || name.size() + ::GetCurrentDirectoryW(0, nullptr) < kLongestOrdinaryName) {
      return name;
    }
  }
  return verbatim_form(name);
}

std::wstring current_folder() {
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0) return std::wstring();
    // On success the length leaves out the ending NUL, but when the buffer is too small it is the
    // size needed with the NUL. A folder of 300 characters first gives 301, the buffer grows to
    // that, and the next call gives 300. The loop also covers a folder that changes between calls.
    if (length < folder.size()) {
      folder.resize(length);
      break;
    }
    folder.resize(length);
  }
  // The network form must be tested first, as it starts with the shorter prefix too.
  if (folder.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + folder.substr(8);
  if (folder.compare(0, 4, L"\\\\?\\") == 0) return folder.substr(4);
  return folder;
}

namespace {
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
}  // namespace

std::int64_t unix_seconds(const FILETIME& time) {
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  const std::int64_t ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  // Dividing before subtracting keeps the rounding downward for times before 1970 as well: half a
  // second before it gives 11644473599 - 11644473600 = -1, where dividing a negative count would
  // give 0.
  return ticks / kTicksPerSecond - kSecondsFrom1601To1970;
}

// Expects a time no earlier than 1601, as an earlier one would wrap to a huge unsigned count. 0
// gives 116444736000000000 ticks. A time taken through unix_seconds and back loses its fraction of
// a second.
FILETIME file_time(std::int64_t seconds) {
  const auto ticks =
      static_cast<std::uint64_t>((seconds + kSecondsFrom1601To1970) * kTicksPerSecond);
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks & 0xffffffff);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

}  // namespace diarygen::win32
