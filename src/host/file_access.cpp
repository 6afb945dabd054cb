/*
 * Passes each change on to the host functions, or in a dry run answers without making it. There,
 * replace and make_folder report success without touching the disk, while the two removals give
 * answers of their own.
 */
#include "host/file_access.h"

#include <cerrno>

#include "host/file_replace.h"
#include "host/file_system.h"

namespace diarygen {

status file_access::replace(const std::wstring& file_name, const std::string& bytes, bool durable,
                            const file_facts* facts) {
  if (dry_run()) return status();
  return replace_file(file_name, bytes, durable, facts);
}

status file_access::replace(const std::wstring& file_name,
                            const std::vector<std::string_view>& bytes, bool durable,
                            const file_facts* facts) {
  if (dry_run()) return status();
  return replace_file(file_name, bytes, durable, facts);
}

status file_access::make_folder(const std::wstring& p, bool& made) {
  if (dry_run()) {
    made = false;
    return status();
  }
  return host::create_folder(p, made);
}

status file_access::remove(const std::wstring& file_name) {
  // The host's check supplies the answer here, so a dry removal can still fail.
  if (dry_run()) return host::removable_file(file_name);
  return host::remove_file(file_name);
}

status file_access::remove_folder(const std::wstring& p) {
  // Reported whatever the folder holds, as nothing is looked up.
  if (dry_run()) return status::open_failure(ENOTEMPTY);
  return host::remove_empty_folder(p);
}

}  // namespace diarygen
