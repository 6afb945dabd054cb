// The files and folders of a new site, which diarygen init makes: the site folder skeleton/ of
// the source tree, embedded when diarygen is built (cmake/skeleton.cmake).
#ifndef DIARYGEN_DRIVER_SKELETON_H_
#define DIARYGEN_DRIVER_SKELETON_H_

#include <string_view>
#include <vector>

namespace diarygen {

struct skeleton_part {
  const char* name;  // relative to the site folder, with "/" between folders
  bool folder;       // an empty folder to make; otherwise a file of these bytes
  std::string_view bytes;
};

// The files in the order they are written (config.txt first), then the empty folders.
const std::vector<skeleton_part>& skeleton_parts();

}  // namespace diarygen

#endif  // DIARYGEN_DRIVER_SKELETON_H_
