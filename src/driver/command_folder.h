// Where diarygen init and new run, and how they name what they make: after -C DIR the program
// runs in DIR, and the names it prints are the ones to use from the folder it was started in.
#ifndef DIARYGEN_DRIVER_COMMAND_FOLDER_H_
#define DIARYGEN_DRIVER_COMMAND_FOLDER_H_

#include "fs/path.h"

namespace diarygen {

struct command_folder {
  path entered;  // the argument of -C as given; empty without -C

  // p, relative to the folder the program runs in (or complete), as named from where it started.
  path shown(const path& p) const { return entered.empty() || p.is_complete() ? p : entered / p; }
};

}  // namespace diarygen

#endif  // DIARYGEN_DRIVER_COMMAND_FOLDER_H_
