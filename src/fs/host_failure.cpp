/*
 * Borrows the wording of std::filesystem: a filesystem_error is built only for its what() text,
 * which is then thrown as run_error.
 */
#include "fs/host_failure.h"

#include <filesystem>

#include "text/file_name.h"
#include "text/run_error.h"

namespace diarygen::fs {

void throw_host_failure(const char* operation, const std::wstring& p, const status& failed) {
  const std::filesystem::filesystem_error error(operation, std::filesystem::path(to_file_name(p)),
                                                failed.code());
  throw run_error(from_file_name(error.what()));
}

}  // namespace diarygen::fs
