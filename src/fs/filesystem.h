// The path and folder operations of the system: completion of a path against a folder,
// splitting, lenient name resolution (a missing name is read as a pattern over the folder's
// entries), listings and the creation of folder chains. Nothing is kept between calls; every
// operation is given the folder it works in.
#ifndef DIARYGEN_FS_FILESYSTEM_H_
#define DIARYGEN_FS_FILESYSTEM_H_

#include <vector>

#include "fs/path.h"
#include "host/file_replace.h"
#include "host/file_system.h"

namespace diarygen::filesystem {

// p made complete against the complete folder base, "." and ".." resolved by text; the result
// has no trailing "/" and no "." component. An empty p gives base resolved.
path complete_path(const path& p, const path& base);
// The same against the current folder.
path complete_path(const path& p);

// Returns the text of p up to the first separator; p keeps what follows it.
path split_head(wchar_t separator, path& p);
// Returns the leaf of p; p becomes its branch.
path split_leaf(path& p);

// The entries of folder as folder + "/" + name, in the host's enumeration order. A name holding
// a backslash, which the path form would read as a separator, raises
// std::filesystem::filesystem_error.
std::vector<path> list_folder_paths(const path& folder);

// An entry of a listing with its kind as the listing told it, which saves looking up files and
// folders (not links) again.
struct listed_entry {
  path item;
  host::listed_kind kind;
};
// list_folder_paths with the kind of each entry.
std::vector<listed_entry> list_folder_entries(const path& folder);

// Moves folder to the entry name, or, when there is none, to the only entry whose whole leaf
// matches name read as a Perl pattern. False (folder unchanged) otherwise and on any failure;
// never raises.
bool find_leaf(path& folder, const path& name);

// Creates the folder name in base through files: true when created, false otherwise; never
// raises.
bool make_folder(file_access& files, const path& base, const path& name);

// Appends to out what name denotes in folder: an existing file itself, an existing folder's
// entries, or else the same for every entry whose leaf matches name as a pattern.
void glob_leaf(const path& folder, const path& name, std::vector<path>& out);

// What pattern denotes from base, every component but the last resolved by find_leaf and the
// last by glob_leaf. An unresolved component gives the empty listing.
std::vector<path> glob_path(const path& base, const path& pattern);

// The entries of the complete folder.
std::vector<path> list_folder(const path& folder);

// Walks rel from folder component by component with find_leaf; folder is updated only when
// every component was entered. Never raises.
bool change_folder(path& folder, const path& rel);

// Creates through files the missing folders of the file path rel below base; the file itself is
// not created. A folder that cannot be created ends the chain silently.
void make_branch(file_access& files, const path& rel, const path& base);

}  // namespace diarygen::filesystem

#endif  // DIARYGEN_FS_FILESYSTEM_H_
