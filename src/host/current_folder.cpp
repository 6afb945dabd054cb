/*
 * Changes the whole process's working folder with chdir and turns a failure's errno into text.
 */
#include "host/current_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace diarygen {

std::optional<std::string> enter_folder(const std::string& folder) {
  if (::chdir(folder.c_str()) == 0) return std::nullopt;
  return std::string(std::strerror(errno));
}

}  // namespace diarygen
