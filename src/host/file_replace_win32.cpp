#include "host/file_replace.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>
#include <utility>

#include "host/win32_support.h"

namespace diarygen {

namespace {

using win32::handle;
using win32::last_reason;

// Ctrl-C, Ctrl-Break and closing the console window end the process from a thread of the
// system's, which could come while a file is half written. The handler waits until no file is
// half written and keeps every other from starting, then ends the process as the system's own
// handler would have; a file being written is held by a shared hold of the same lock.
SRWLOCK writing = SRWLOCK_INIT;

BOOL WINAPI end_between_files(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      ::AcquireSRWLockExclusive(&writing);
      ::ExitProcess(STATUS_CONTROL_C_EXIT);
    default:
      return FALSE;
  }
}

// Holds the console's interruptions while it lives: one that comes meanwhile ends the run once
// the file at hand is whole again.
class interruptions_held {
 public:
  interruptions_held() {
    static std::once_flag installed;
    std::call_once(installed, [] { ::SetConsoleCtrlHandler(end_between_files, TRUE); });
    ::AcquireSRWLockShared(&writing);
  }
  ~interruptions_held() { ::ReleaseSRWLockShared(&writing); }
  interruptions_held(const interruptions_held&) = delete;
  interruptions_held& operator=(const interruptions_held&) = delete;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Writes bytes at the file's position, in calls of at most a gigabyte; written, when given,
// counts the bytes that were written, also when not all could be.
bool write_bytes(HANDLE file, std::string_view bytes, size_t* written = nullptr) {
  while (!bytes.empty()) {
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD done = 0;
    if (!::WriteFile(file, bytes.data(), wanted, &done, nullptr)) return false;
    if (written != nullptr) *written += done;
    bytes.remove_prefix(done);
  }
  return true;
}

bool write_all(HANDLE file, const std::vector<std::string_view>& pieces,
               size_t* written = nullptr) {
  for (const std::string_view piece : pieces) {
    if (!write_bytes(file, piece, written)) return false;
  }
  return true;
}

bool move_to(HANDLE file, std::uint64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != 0;
}

bool cut_at(HANDLE file, std::uint64_t size) {
  return move_to(file, size) && ::SetEndOfFile(file) != 0;
}

size_t total_size(const std::vector<std::string_view>& bytes) {
  size_t total = 0;
  for (const std::string_view piece : bytes) total += piece.size();
  return total;
}

// Writes bytes to the new file opened as file, which is closed; durable forces them to disk.
status finish_file(handle& file, const std::vector<std::string_view>& bytes, bool durable) {
  status filled;
  if (!write_all(file.get(), bytes) || (durable && !::FlushFileBuffers(file.get()))) {
    filled = status::write_failure(last_reason());
  }
  if (!file.close() && filled.ok()) return status::write_failure(last_reason());
  return filled;
}

HANDLE create_new(const std::wstring& name) {
  return ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// Reading goes on until a read gives nothing, or a short read ends a file of the expected size.
status file_bytes::read_from(native_file file, size_t expected) {
  size_t capacity = 0;
  for (;;) {
    const DWORD wanted =
        static_cast<DWORD>(std::min<size_t>(room_to_read(capacity, expected), 1u << 30));
    DWORD n = 0;
    if (!::ReadFile(static_cast<HANDLE>(file), data_.get() + size_, wanted, &n, nullptr)) {
      return status::open_failure(last_reason());
    }
    if (n == 0) break;
    size_ += n;
    if (n < wanted && size_ == expected) break;
  }
  return status();
}

namespace {

bool is_folder_name(const std::wstring& name) {
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

status read_opened(HANDLE file, file_bytes& bytes, file_facts& facts) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info)) return status::open_failure(last_reason());
  facts.modified = win32::unix_seconds(info.ftLastWriteTime);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return status::open_failure(EISDIR);
  // Only files on disk are read: a pipe or a device could block or never end.
  if (::GetFileType(file) != FILE_TYPE_DISK) return status::open_failure(not_a_regular_file());
  facts.regular = true;
  facts.mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  facts.links = info.nNumberOfLinks;
  const std::uint64_t size =
      (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return bytes.read_from(file, static_cast<size_t>(size));
}

}  // namespace

// No stamp here yet: every page on Windows is read and compared, as when a stamp is in doubt.
std::optional<file_stamp> stamp_of(const std::wstring&) { return std::nullopt; }

status read_file_bytes(const std::wstring& file_name, file_bytes& bytes, file_facts* facts) {
  file_facts found;
  file_facts& facts_found = facts != nullptr ? *facts : found;
  facts_found = file_facts{};
  const std::wstring name = win32::system_path(file_name);
  handle file(::CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) {
    const DWORD error = ::GetLastError();
    // A folder cannot be opened as a file: it is refused as reading one is elsewhere.
    if (error == ERROR_ACCESS_DENIED && is_folder_name(name)) return status::open_failure(EISDIR);
    facts_found.missing = win32::is_missing(error);
    return status::open_failure(win32::reason_of(error, name));
  }
  const status read = read_opened(file.get(), bytes, facts_found);
  if (read.ok()) facts_found.bytes = bytes;
  return read;
}

namespace {

// Puts old back into file whose first written bytes were written over: only those, as the rest
// may be more than room on a full disk allows.
void put_back(HANDLE file, std::string_view old, size_t written) {
  if (move_to(file, 0)) write_bytes(file, old.substr(0, written));
  if (written > old.size()) cut_at(file, old.size());
}

// Writes bytes over the old ones of target and cuts it to their length; should that fail, the
// old bytes are put back. Nothing when target cannot be opened for that as the file read (a
// link, or no file now): it is to be replaced the other way.
std::optional<status> overwrite(const std::wstring& target,
                                const std::vector<std::string_view>& bytes, const file_bytes& old) {
  handle file(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) {
    if (::GetLastError() == ERROR_ACCESS_DENIED) return status::open_failure(last_reason());
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return std::nullopt;
  }
  const size_t size = total_size(bytes);
  interruptions_held held;
  size_t written = 0;
  const bool ok =
      write_all(file.get(), bytes, &written) && (size >= old.size() || cut_at(file.get(), size));
  const DWORD reason = ::GetLastError();
  if (!ok) put_back(file.get(), old.view(), written);
  if (!file.close() && ok) return status::write_failure(last_reason());
  return ok ? status() : status::write_failure(win32::reason_of(reason));
}

bool may_overwrite(const file_facts* facts, bool durable) {
  return !durable && facts != nullptr && facts->regular && facts->links == 1 && facts->bytes &&
         (facts->mode & 0200) != 0;
}

// The name a temporary file for target has while it is moved over target: one a run can
// recognise and replace should it be left by a run that was killed.
std::wstring temporary_name(const std::wstring& target) {
  const size_t slash = target.find_last_of(L"/\\");
  const size_t leaf = slash == std::wstring::npos ? 0 : slash + 1;
  return target.substr(0, leaf) + L"." + target.substr(leaf) + L".diarygen-new";
}

// Writes bytes to a temporary file beside target, which is moved over target once whole.
status replace_by_temporary(const std::wstring& target, const std::vector<std::string_view>& bytes,
                            bool durable) {
  const std::wstring temp = temporary_name(target);
  interruptions_held held;
  handle file(::CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return status::open_failure(last_reason(temp));
  const status finished = finish_file(file, bytes, durable);
  if (!finished.ok()) {
    ::DeleteFileW(temp.c_str());
    return finished;
  }
  if (::MoveFileExW(temp.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return status();
  }
  const status failed = status::write_failure(last_reason());
  ::DeleteFileW(temp.c_str());
  return failed;
}

status replace_through(const std::wstring& file_name, const std::vector<std::string_view>& bytes,
                       bool durable, const file_facts* facts) {
  const std::wstring target = win32::system_path(file_name);
  // A file not read before is read now, so that it too can be written over in place.
  file_facts read_now;
  if (facts == nullptr && !durable) {
    file_bytes old;
    read_file_bytes(file_name, old, &read_now);
    facts = &read_now;
  }
  if (may_overwrite(facts, durable)) {
    const std::optional<status> result = overwrite(target, bytes, *facts->bytes);
    if (result) return *result;
  }
  bool exists;
  bool read_only = false;
  if (facts != nullptr && facts->regular) {
    exists = true;
    read_only = (facts->mode & 0200) == 0;
  } else if (facts != nullptr && facts->missing) {
    exists = false;
  } else {
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return status::open_failure(EISDIR);
    read_only = exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  }
  if (read_only) return status::open_failure(EACCES);

  if (!exists && !durable) {
    interruptions_held held;
    handle file(create_new(target));
    if (file.valid()) {
      const status finished = finish_file(file, bytes, false);
      if (!finished.ok()) ::DeleteFileW(target.c_str());
      return finished;
    }
    // A file made meanwhile is replaced like any existing file.
    if (::GetLastError() != ERROR_FILE_EXISTS) return status::open_failure(last_reason(target));
  }
  return replace_by_temporary(target, bytes, durable);
}

}  // namespace

status replace_file(const std::wstring& file_name, const std::vector<std::string_view>& bytes,
                    bool durable, const file_facts* facts) {
  return replace_through(file_name, bytes, durable, facts);
}

status create_new_file(const std::wstring& file_name, const std::string& bytes) {
  const std::wstring target = win32::system_path(file_name);
  interruptions_held held;
  handle file(create_new(target));
  if (!file.valid()) return status::open_failure(last_reason(target));
  const status finished = finish_file(file, {bytes}, false);
  if (!finished.ok()) ::DeleteFileW(target.c_str());
  return finished;
}

}  // namespace diarygen
