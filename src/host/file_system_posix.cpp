/*
 * Inspects, lists, creates and removes files and folders through POSIX calls and std::filesystem.
 * Wide names pass through to_file_name on the way to the system and names that come back through
 * from_file_name, while enter_folder takes its bytes unchanged. A failed call's errno is turned
 * into a status at once, or saved first where another call comes in between. A value in an out
 * argument is to be used only after the status proves ok.
 */
#include "host/file_system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/file_replace.h"
#include "text/file_name.h"

namespace diarygen::host {

namespace {

namespace stdfs = std::filesystem;

stdfs::path native(const std::wstring& p) { return stdfs::path(to_file_name(p)); }

bool is_missing(const std::error_code& error) {
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

}  // namespace

// The comparison's bool becomes the length: "/a" gives 1, "a" and "" give 0.
size_t root_length(std::wstring_view stored) { return !stored.empty() && stored[0] == L'/'; }

status kind_of(const std::wstring& p, entry_kind& kind) {
  std::error_code error;
  const stdfs::file_status found = stdfs::status(native(p), error);
  // Set before the error test, so a caller that gets a failure sees missing as well and must look
  // at the status to tell the two apart.
  kind = entry_kind::missing;
  if (error) return is_missing(error) ? status() : status::open_failure(error);
  if (!stdfs::exists(found)) return status();
  kind = stdfs::is_directory(found)      ? entry_kind::folder
         : stdfs::is_regular_file(found) ? entry_kind::file
                                         : entry_kind::other;
  return status();
}

// stat() rather than std::filesystem: C++17 has no conversion of its file clock to seconds
// since 1970.
status last_write_time(const std::wstring& p, std::int64_t& seconds) {
  struct stat info;
  if (::stat(native(p).c_str(), &info) != 0) return status::open_failure(errno);
  seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  return status();
}

status identity_of(const std::wstring& folder, folder_identity& identity) {
  struct stat info;
  if (::stat(native(folder).c_str(), &info) != 0) return status::open_failure(errno);
  identity = folder_identity(info.st_dev, info.st_ino);
  return status();
}

// As std::filesystem::create_directory does: a folder already there is no failure.
status create_folder(const std::wstring& p, bool& made) {
  const std::string name = native(p).native();
  made = ::mkdir(name.c_str(), 0777) == 0;
  if (made) return status();
  // Saved because the stat below may overwrite errno. For a file in the way stat succeeds but
  // S_ISDIR does not hold, so the caller gets the EEXIST of mkdir.
  const int reason = errno;
  struct stat info;
  if (reason == EEXIST && ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return status();
  }
  return status::open_failure(reason);
}

status removable_file(const std::wstring& file_name) {
  struct stat info;
  // lstat looks at the link itself, so a link to a folder or to nothing counts as removable.
  if (::lstat(native(file_name).c_str(), &info) != 0) return status::open_failure(errno);
  // What took the file's place is none of the run's files.
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) return status::open_failure(ENOENT);
  return status();
}

status remove_file(const std::wstring& file_name) {
  const status removable = removable_file(file_name);
  if (!removable.ok()) return removable;
  if (::unlink(native(file_name).c_str()) != 0) return status::open_failure(errno);
  return status();
}

status remove_empty_folder(const std::wstring& p) {
  if (::rmdir(native(p).c_str()) != 0) return status::open_failure(errno);
  return status();
}

status current_folder(std::wstring& folder) {
  std::error_code error;
  const stdfs::path current = stdfs::current_path(error);
  if (error) return status::open_failure(error);
  folder = from_file_name(current.native());
  return status();
}

status enter_folder(const std::string& folder) {
  return ::chdir(folder.c_str()) == 0 ? status() : status::open_failure(errno);
}

namespace {

// The kind the listing gave, without looking the entry up (a walk of a diary's folders would
// otherwise stat every entry file once more); a link, and a kind the file system does not give,
// are left unknown.
entry_kind kind_of(unsigned char listed_type) {
  switch (listed_type) {
    case DT_DIR:
      return entry_kind::folder;
    case DT_REG:
      return entry_kind::file;
    case DT_LNK:
    case DT_UNKNOWN:
      return entry_kind::unknown;
    default:
      return entry_kind::other;
  }
}

bool is_dot_or_dot_dot(const char* name) {
  // The tests stop at the terminator, so "." is not read past its end; ".a" and "..." are ordinary
  // names.
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

status folder_entries(const std::wstring& folder, std::vector<listed_name>& entries) {
  entries.clear();
  DIR* listing = ::opendir(to_file_name(folder).c_str());
  if (listing == nullptr) return status::open_failure(errno);
  int error = 0;
  for (;;) {
    // readdir returns null both at the end and on failure and leaves errno alone at the end, so
    // only a cleared errno tells them apart.
    errno = 0;
    const struct dirent* next = ::readdir(listing);
    if (next == nullptr) {
      // Kept before closedir, which may set errno itself. Entries read up to then stay in the list
      // even when the status is a failure.
      error = errno;
      break;
    }
    if (is_dot_or_dot_dot(next->d_name)) continue;
    entries.push_back({from_file_name(next->d_name), kind_of(next->d_type)});
  }
  ::closedir(listing);
  return error != 0 ? status::open_failure(error) : status();
}

}  // namespace diarygen::host
