// The path and folder operations of the system: completion of a path against a folder,
// splitting, lenient name resolution (a missing name is read as a pattern over the folder's
// entries), listings and the creation of folder chains. Nothing is kept between calls; every
// operation is given the folder it works in.
#ifndef DIARYGEN_FS_FOLDERS_H_
#define DIARYGEN_FS_FOLDERS_H_

#include <functional>
#include <optional>
#include <vector>

#include "fs/path.h"
#include "host/file_access.h"
#include "host/file_system.h"

namespace diarygen::fs {

// p made complete against the complete folder base, "." and ".." resolved by text; the result
// has no trailing "/" and no "." component. An empty p gives base resolved.
path complete_path(const path& p, const path& base);
// The same against the current folder.
path complete_path(const path& p);

// Returns the leaf of p; p becomes its branch.
path split_leaf(path& p);

// An entry of a listing with its kind as the listing gave it, which saves looking up files and
// folders (not links) again.
struct listed_entry {
  path item;
  host::entry_kind kind;
};
// Whether anything is at p, and whether it is a folder (links followed); a failure of the host
// to find out throws run_error.
bool exists(const path& p);
bool is_folder(const path& p);
// What is at p (links followed); a failure of the host to find out throws run_error.
host::entry_kind kind_of(const path& p);

// The entries of folder as folder + "/" + name with their kinds, in the host's enumeration
// order. A folder that cannot be listed, or a name holding a backslash, which the path form
// would read as a separator, throws run_error.
std::vector<listed_entry> list_folder_entries(const path& folder);

// The entries of folder. A path that is not an existing folder is resolved component by
// component from the root, every component but the last to the one entry it names or whose
// leaf it matches as a Perl pattern, the last to what it denotes: an existing file itself, an
// existing folder's entries, or the same for every matching entry. An unresolved component
// gives the empty listing.
std::vector<path> list_folder(const path& folder);

// The one folder that folder leads to, complete: itself when it is a folder, otherwise the folder
// its components resolve to from the root, each to the entry it names or to the only entry whose
// leaf it matches as a Perl pattern (as list_folder resolves every component but the last).
// Nothing when they lead to no folder, or to more than one.
std::optional<path> find_folder(const path& folder);

// Creates through files the missing folders of the file path rel below base; the file itself is
// not created. A folder that cannot be created ends the chain silently.
void make_branch(file_access& files, const path& rel, const path& base);

// Creates the folder p and every missing folder above it, the outermost first, each name
// taken as it is, and gives each folder made to made. Something of the name that is no
// folder, or a folder that cannot be made, throws run_error.
void make_folders(const path& p, const std::function<void(const path&)>& made);

}  // namespace diarygen::fs

#endif  // DIARYGEN_FS_FOLDERS_H_
