#include "host/file_system.h"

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

size_t root_length(std::wstring_view stored) { return !stored.empty() && stored[0] == L'/'; }

status kind_of(const std::wstring& p, entry_kind& kind) {
  std::error_code error;
  const stdfs::file_status found = stdfs::status(native(p), error);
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
  const int reason = errno;
  struct stat info;
  if (reason == EEXIST && ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return status();
  }
  return status::open_failure(reason);
}

status removable_file(const std::wstring& file_name) {
  struct stat info;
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

// The kind the listing gave, which directory_entry keeps (it looks the entry up only when the
// listing gave none); a link and any failure are left unknown.
entry_kind kind_of(const stdfs::directory_entry& entry) {
  std::error_code error;
  const stdfs::file_status found = entry.symlink_status(error);
  if (error || stdfs::is_symlink(found)) return entry_kind::unknown;
  if (stdfs::is_directory(found)) return entry_kind::folder;
  if (stdfs::is_regular_file(found)) return entry_kind::file;
  return stdfs::exists(found) ? entry_kind::other : entry_kind::unknown;
}

}  // namespace

status folder_entries(const std::wstring& folder, std::vector<listed_name>& entries) {
  entries.clear();
  std::error_code error;
  stdfs::directory_iterator next(native(folder), error);
  for (; !error && next != stdfs::directory_iterator(); next.increment(error)) {
    entries.push_back({from_file_name(next->path().filename().native()), kind_of(*next)});
  }
  return error ? status::open_failure(error) : status();
}

}  // namespace diarygen::host
