#include "fs/folders.h"

#include <cerrno>
#include <optional>
#include <string>

#include <boost/regex.hpp>

#include "fs/host_failure.h"
#include "host/file_system.h"
#include "text/file_name.h"
#include "text/run_error.h"

namespace diarygen::fs {

namespace {

// A name read as a pattern: Perl syntax, case-sensitive, matching a whole leaf. Compiled on
// the first test, so a pattern that is not valid raises only when an entry is tested.
class leaf_pattern {
 public:
  explicit leaf_pattern(const std::wstring& text) : text_(text) {}

  // Throws run_error with the library's text for a pattern that is not valid.
  bool matches(const path& entry) {
    if (!regex_) {
      try {
        regex_.emplace(text_, boost::regex::perl);
      } catch (const boost::regex_error& e) {
        throw run_error(from_file_name(e.what()));
      }
    }
    return boost::regex_match(entry.leaf().text(), *regex_);
  }

 private:
  std::wstring text_;
  std::optional<boost::wregex> regex_;
};

void require_single_name(const path& name) {
  if (name.empty() || name.has_branch()) {
    throw run_error(L"basic_filesystem<CharT,TraitT> passing path has branch");
  }
}

// A backslash is a separator in the path form, so a name holding one would name another file:
// "..\x.txt" one folder up, "a\b.txt" inside a folder "a". The listing refuses such a name
// rather than hand on a path that leads elsewhere, outside the folder maybe.
void require_name_without_backslash(const path& folder, const std::wstring& name) {
  if (name.find(L'\\') == std::wstring::npos) return;
  throw_host_failure("cannot list a name holding a backslash", folder.text() + L"/" + name,
                     status::open_failure(EINVAL));
}

std::wstring current_folder() {
  std::wstring folder;
  require_ok(host::current_folder(folder), "cannot get current path", L"");
  return folder;
}

// True when resolving text would give it back: it starts with a root and has no empty, "." or
// ".." component after it (so no "//" and no trailing "/" either), or it is the root itself.
bool already_resolved(const std::wstring& text) {
  const size_t root = host::root_length(text);
  if (root == 0) return false;
  if (root == text.size()) return text.back() == L'/';
  if (text[root - 1] != L'/') return false;
  size_t start = root;
  while (true) {
    size_t end = text.find(L'/', start);
    if (end == std::wstring::npos) end = text.size();
    const size_t length = end - start;
    if (length == 0) return false;
    if (text[start] == L'.' && (length == 1 || (length == 2 && text[start + 1] == L'.'))) {
      return false;
    }
    if (end == text.size()) return true;
    start = end + 1;
  }
}

// p made absolute against the current folder, with empty, "." and ".." components resolved by
// text alone: nothing needs to exist and links are not followed. The result has no trailing
// "/" unless it is the root "/". The empty path stays empty.
path resolve(const path& p) {
  if (p.empty()) return p;
  if (p.is_complete() && already_resolved(p.text())) return p;
  const std::wstring text = p.is_complete() ? p.text() : (path(current_folder()) / p).text();
  // The root is kept as it is, without its last "/"; components are appended to resolved as
  // "/" + name, and ".." takes the last one off again.
  std::wstring::size_type start = host::root_length(text);
  std::wstring root = text.substr(0, start);
  if (!root.empty() && root.back() == L'/') root.pop_back();
  std::wstring resolved = root;
  resolved.reserve(text.size());
  std::vector<std::wstring::size_type> starts;  // where each kept component's "/" is
  while (start <= text.size()) {
    auto end = text.find(L'/', start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring_view component = std::wstring_view(text).substr(start, end - start);
    if (component == L"..") {
      if (!starts.empty()) {
        resolved.resize(starts.back());
        starts.pop_back();
      }
    } else if (!component.empty() && component != L".") {
      starts.push_back(resolved.size());
      resolved += L'/';
      resolved += component;
    }
    start = end + 1;
  }
  return resolved.size() == root.size() ? root + L"/" : resolved;
}

// Returns the text of p up to the first separator; p keeps what follows it.
path split_head(wchar_t separator, path& p) {
  const std::wstring text = p.text();
  const auto cut = text.find(separator);
  if (cut == std::wstring::npos) {
    p = path();
    return text;
  }
  p = text.substr(cut + 1);
  return text.substr(0, cut);
}

// Returns the root of the complete path p, with its "/"; p keeps what follows it.
path split_root(path& p) {
  const std::wstring text = p.text();
  const auto length = p.root_length();
  p = text.substr(length);
  const std::wstring root = text.substr(0, length);
  return root.back() == L'/' ? root : root + L"/";
}

// list_folder_entries without the kinds.
std::vector<path> list_folder_paths(const path& folder) {
  std::vector<path> entries;
  for (listed_entry& entry : list_folder_entries(folder)) entries.push_back(std::move(entry.item));
  return entries;
}

// Moves folder to the entry name, or, when there is none, to the only entry whose whole leaf
// matches name read as a Perl pattern. False (folder unchanged) otherwise and on any failure;
// never raises.
bool find_leaf(path& folder, const path& name) {
  try {
    require_single_name(name);
    const path full = complete_path(name, folder);
    if (exists(full)) {
      folder = full;
      return true;
    }
    leaf_pattern pattern(name.text());
    std::optional<path> match;
    for (const path& entry : list_folder_paths(folder)) {
      if (!pattern.matches(entry)) continue;
      if (match) return false;
      match = entry;
    }
    if (!match) return false;
    // A listed entry already holds folder; completing it against folder again would double a
    // relative folder.
    folder = complete_path(*match);
    return true;
  } catch (const run_error&) {
    return false;
  }
}

// Creates the folder name in base; a folder that cannot be made is left to the writer of the
// file below it to report.
void make_folder(file_access& files, const path& base, const path& name) {
  bool made = false;
  files.make_folder(complete_path(name, base).text(), made);
}

// Appends to out what name denotes in folder: an existing file itself, an existing folder's
// entries, or else the same for every entry whose leaf matches name as a pattern.
void glob_leaf(const path& folder, const path& name, std::vector<path>& out) {
  require_single_name(name);
  const auto append_denoted = [&out](const path& entry) {
    if (is_folder(entry)) {
      const std::vector<path> entries = list_folder_paths(entry);
      out.insert(out.end(), entries.begin(), entries.end());
    } else {
      out.push_back(entry);
    }
  };
  const path full = complete_path(name, folder);
  if (exists(full)) {
    append_denoted(full);
    return;
  }
  // A matching entry is taken as it was listed, not looked up again by its leaf: a name
  // holding a backslash has another leaf in the stored form, and looking that leaf up would
  // read it as a pattern again, without end.
  leaf_pattern pattern(name.text());
  for (const path& entry : list_folder_paths(folder)) {
    if (pattern.matches(entry)) append_denoted(complete_path(entry));
  }
}

// What pattern denotes from base, every component but the last resolved by find_leaf and the
// last by glob_leaf. An unresolved component gives the empty listing.
std::vector<path> glob_path(const path& base, const path& pattern) {
  path rest = complete_path(pattern, base);
  path cur = split_root(rest);
  if (rest.empty()) return list_folder_paths(cur);
  for (;;) {
    if (!rest.has_branch()) {
      std::vector<path> out;
      glob_leaf(cur, rest, out);
      return out;
    }
    const path head = split_head(L'/', rest);
    if (find_leaf(cur, head)) continue;
    // Listed only for the errors it raises, so that they are not hidden by the empty result.
    std::vector<path> scratch;
    glob_leaf(cur, head, scratch);
    return {};
  }
}

// Walks rel from folder component by component with find_leaf; folder is updated only when
// every component was entered. Never raises.
bool change_folder(path& folder, const path& rel) {
  try {
    path cur = folder;
    path rest = rel;
    if (rest.is_complete()) {
      cur = split_root(rest);
      if (rest.empty()) {
        folder = cur;
        return true;
      }
    }
    do {
      if (!find_leaf(cur, split_head(L'/', rest))) return false;
    } while (!rest.empty());
    folder = cur;
    return true;
  } catch (const run_error&) {
    return false;
  }
}

}  // namespace

path complete_path(const path& p, const path& base) {
  return resolve(p.is_complete() ? p : base / p);
}

path complete_path(const path& p) {
  // A complete path needs no current folder, so it resolves even when that folder is gone.
  return p.is_complete() ? resolve(p) : complete_path(p, path(current_folder()));
}

path split_leaf(path& p) {
  const path leaf = p.leaf();
  p = p.branch();
  return leaf;
}

bool exists(const path& p) {
  host::entry_kind kind;
  require_ok(host::kind_of(p.text(), kind), "cannot test whether the entry exists", p.text());
  return kind != host::entry_kind::missing;
}

bool is_folder(const path& p) { return kind_of(p) == host::entry_kind::folder; }

host::entry_kind kind_of(const path& p) {
  host::entry_kind kind;
  require_ok(host::kind_of(p.text(), kind), "cannot test whether the entry is a folder", p.text());
  return kind;
}

std::vector<listed_entry> list_folder_entries(const path& folder) {
  std::vector<host::listed_name> names;
  require_ok(host::folder_entries(folder.text(), names), "directory iterator cannot open directory",
             folder.text());
  std::vector<listed_entry> entries;
  for (const host::listed_name& entry : names) {
    require_name_without_backslash(folder, entry.name);
    entries.push_back({folder / entry.name, entry.kind});
  }
  return entries;
}

std::vector<path> list_folder(const path& folder) {
  // An existing folder lists as itself: resolving it component by component from the root, as
  // glob_path does, gives the same entries but costs the folder's depth on every listing, which
  // makes a walk down deep folders cubic in their depth.
  const path complete = complete_path(folder);
  if (is_folder(complete)) return list_folder_paths(complete);
  return glob_path(folder, L".");
}

std::optional<path> find_folder(const path& folder) {
  const path complete = complete_path(folder);
  if (is_folder(complete)) return complete;
  path found = complete;
  if (!change_folder(found, complete) || !is_folder(found)) return std::nullopt;
  return found;
}

void make_branch(file_access& files, const path& rel, const path& base) {
  path cur = base;
  path rest = rel;
  while (rest.has_branch()) {
    const path head = split_head(L'/', rest);
    if (change_folder(cur, head)) continue;
    make_folder(files, cur, head);
    if (!change_folder(cur, head)) return;
  }
}

void make_folders(const path& p, const std::function<void(const path&)>& made) {
  const host::entry_kind kind = kind_of(p);
  if (kind == host::entry_kind::folder) return;
  if (kind == host::entry_kind::missing && p.has_branch()) make_folders(p.branch(), made);
  bool was_made = false;
  require_ok(host::create_folder(p.text(), was_made), "cannot create directory", p.text());
  if (was_made) made(p);
}

}  // namespace diarygen::fs
