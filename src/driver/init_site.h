// diarygen init: a new site that builds and serves at once, made of the skeleton's files.
#ifndef DIARYGEN_DRIVER_INIT_SITE_H_
#define DIARYGEN_DRIVER_INIT_SITE_H_

#include <string>

#include "driver/command_folder.h"
#include "host/console.h"

namespace diarygen {

struct init_options {
  std::string folder;  // the site folder to make, as given; empty for the current folder
  bool force = false;  // also in a folder that is not empty, adding only what is missing
  bool quiet = false;  // no line for each file and folder
};

// Makes the site folder (and the folders above it that are missing) unless it is there, then
// writes the skeleton's files and makes its folders in it, the sample entry's time set to now,
// and prints the commands that build and serve it. A folder that is not empty is refused before
// anything is touched, unless force: then only what is missing is made, no file is written over,
// and the sample entry is added only to an input folder without entries. Each file and folder is
// told as "write", "make" or "keep" and its name on out; what went wrong goes to errors. The exit
// status: 0, or 1 when the site could not be made whole.
int init_site(const init_options& options, const command_folder& where, console& out,
              console& errors);

}  // namespace diarygen

#endif  // DIARYGEN_DRIVER_INIT_SITE_H_
