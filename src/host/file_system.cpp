#include "host/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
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

// The status of p, or not_found when p is missing; other failures raise, naming operation.
stdfs::file_status status_or_missing(const std::wstring& p, const char* operation) {
  std::error_code error;
  const stdfs::file_status status = stdfs::status(native(p), error);
  if (error && !is_missing(error)) throw stdfs::filesystem_error(operation, native(p), error);
  return error ? stdfs::file_status(stdfs::file_type::not_found) : status;
}

}  // namespace

bool exists(const std::wstring& p) {
  return stdfs::exists(status_or_missing(p, "cannot test whether the entry exists"));
}

bool is_folder(const std::wstring& p) {
  return stdfs::is_directory(status_or_missing(p, "cannot test whether the entry is a folder"));
}

// stat() rather than std::filesystem: C++17 has no conversion of its file clock to seconds
// since 1970.
std::int64_t last_write_time(const std::wstring& p) {
  struct stat info;
  if (::stat(native(p).c_str(), &info) != 0) {
    throw stdfs::filesystem_error("cannot get the last write time", native(p),
                                  std::error_code(errno, std::generic_category()));
  }
  return static_cast<std::int64_t>(info.st_mtim.tv_sec);
}

std::optional<folder_identity> identity_of(const std::wstring& folder) {
  struct stat info;
  if (::stat(native(folder).c_str(), &info) != 0) return std::nullopt;
  return folder_identity(info.st_dev, info.st_ino);
}

bool create_folder(file_access& files, const std::wstring& p) {
  std::error_code error;
  if (files.make_folder(native(p).native(), error)) return true;
  if (error) throw stdfs::filesystem_error("cannot create the folder", native(p), error);
  return false;
}

std::wstring current_folder() { return from_file_name(stdfs::current_path().native()); }

std::optional<std::string> enter_folder(const std::string& folder) {
  if (::chdir(folder.c_str()) == 0) return std::nullopt;
  return std::string(std::strerror(errno));
}

namespace {

// The kind the listing gave, which directory_entry keeps (it looks the entry up only when the
// listing told nothing); a link and any failure are left unknown.
listed_kind kind_of(const stdfs::directory_entry& entry) {
  std::error_code error;
  if (entry.is_symlink(error) || error) return listed_kind::unknown;
  if (entry.is_directory(error)) return listed_kind::folder;
  if (error) return listed_kind::unknown;
  return entry.is_regular_file(error) && !error ? listed_kind::file : listed_kind::unknown;
}

}  // namespace

std::vector<listed_name> folder_entries(const std::wstring& folder) {
  std::vector<listed_name> entries;
  for (const stdfs::directory_entry& entry : stdfs::directory_iterator(native(folder))) {
    entries.push_back({from_file_name(entry.path().filename().native()), kind_of(entry)});
  }
  return entries;
}

}  // namespace diarygen::host
