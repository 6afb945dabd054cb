// The path and folder operations of the system, grouped as static members: completion of a
// path against a folder, splitting, lenient name resolution (a missing name is read as a
// pattern over the folder's entries), listings and the creation of folder chains. It keeps no
// state; every operation is given the folder it works in. Implemented for wide text only.
#ifndef DIARYGEN_FS_BASIC_FILESYSTEM_H_
#define DIARYGEN_FS_BASIC_FILESYSTEM_H_

#include <cstdint>
#include <vector>

#include "fs/host_files.h"
#include "fs/path.h"

namespace diarygen {

template <class CharT, class TraitT>
class basic_filesystem {
 public:
  // p made complete against the complete folder base, "." and ".." resolved by text; the
  // result has no trailing "/" and no "." component. An empty p gives base resolved.
  static path complete_path(const path& p, const path& base);
  // The same against the current folder.
  static path complete_path(const path& p);

  // Returns the text of p up to the first separator; p keeps what follows it.
  static path split_head(CharT separator, path& p);
  // Returns the leaf of p; p becomes its branch.
  static path split_leaf(path& p);

  // The entries of folder as folder + "/" + name, in the host's enumeration order. A name
  // holding a backslash, which the path form would read as a separator, raises
  // std::filesystem::filesystem_error.
  static std::vector<path> list_dir(const path& folder);

  // An entry of a listing with its kind as the listing told it, which saves looking up files
  // and folders (not links) again.
  struct listed_entry {
    path item;
    host::listed_kind kind;
  };
  // list_dir with the kind of each entry.
  static std::vector<listed_entry> list_dir_entries(const path& folder);

  // Moves folder to the entry name, or, when there is none, to the only entry whose whole
  // leaf matches name read as a Perl pattern. False (folder unchanged) otherwise and on any
  // failure; never raises.
  static bool find_leaf(path& folder, const path& name);

  // Creates the folder name in base: true when created, false otherwise; never raises.
  static bool make_dir(const path& base, const path& name);

  // Appends to out what name denotes in folder: an existing file itself, an existing
  // folder's entries, or else the same for every entry whose leaf matches name as a pattern.
  static void glob_leaf(const path& folder, const path& name, std::vector<path>& out);

  // What pattern denotes from base, every component but the last resolved by find_leaf and
  // the last by glob_leaf. An unresolved component gives the empty listing.
  static std::vector<path> glob_path(const path& base, const path& pattern);

  // The entries of the complete folder.
  static std::vector<path> list_folder(const path& folder);

  // Walks rel from folder component by component with find_leaf; folder is updated only when
  // every component was entered. Never raises.
  static bool change_dir(path& folder, const path& rel);

  // Creates the missing folders of the file path rel below base; the file itself is not
  // created. A folder that cannot be created ends the chain silently.
  static void make_branch(const path& rel, const path& base);

  // The host's primitives (see fs/host_files.h).
  static bool exists(const path& p);
  static bool is_folder(const path& p);
  static std::int64_t last_write_time(const path& p);
  static path current_folder();
};

extern template class basic_filesystem<wchar_t, path_traits>;

using filesystem = basic_filesystem<wchar_t, path_traits>;

}  // namespace diarygen

#endif  // DIARYGEN_FS_BASIC_FILESYSTEM_H_
