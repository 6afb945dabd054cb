// diarygen new: a new entry file with its time filled in.
#ifndef DIARYGEN_DRIVER_NEW_ENTRY_H_
#define DIARYGEN_DRIVER_NEW_ENTRY_H_

#include <string>

#include "driver/command_folder.h"
#include "host/console.h"

namespace diarygen {

struct new_entry_options {
  std::string title;  // as given on the command line; empty for none
  std::string name;   // the file below the input folder, as given; empty for one named by now
  bool edit = false;  // open the file in the user's editor
};

// Writes a new entry below the input folder of the site's config.txt, in the encoding config.txt
// was read in (the one it names, or the one its bytes show): its name (the title, or today's date),
// its time (now), its title when given, and an empty paragraph. The title's characters that a page
// would not show as typed are written as numeric character references: "$" and the backslash where
// values are read as formats, and in code page 932 the yen sign. The file is YYYY/MM/DD-HHMM.txt of
// now (with -2, -3, ... before
// ".txt" when that is taken), or the name given, which must lie below the input folder, be read
// by a run, and not exist. Prints the file's name alone on out, then opens it in the editor when
// asked; what went wrong goes to errors. The exit status: 0, or 1 when no entry was written or
// the editor failed.
int new_entry(const new_entry_options& options, const command_folder& where, console& out,
              console& errors);

}  // namespace diarygen

#endif  // DIARYGEN_DRIVER_NEW_ENTRY_H_
