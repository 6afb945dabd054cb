/*
 * Gives each test a new folder of its own that is removed with the temp_dir object, and reads and
 * writes files in it as plain bytes. tree_below turns a whole folder into names and contents, so
 * that two states of it can be compared; it relies on read_bytes for files and on listed_names to
 * leave out the parts of one list file that go beyond names.
 */
#include "temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

#include "text/file_name.h"

namespace diarygen::testing {

namespace {
std::wstring widen(const std::string& utf8) { return from_file_name(utf8); }

// Makes a new folder of the name pattern, its trailing "XXXXXX" replaced, as mkdtemp does (which
// Windows lacks): random letters until the name is new.
void make_new_folder(std::string& pattern) {
#ifdef _WIN32
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (size_t i = pattern.size() - 6; i < pattern.size(); ++i) {
      // The size of the array counts its closing null, so one is taken off to keep that out of the
      // name.
      pattern[i] = kLetters[random() % (sizeof kLetters - 1)];
    }
    // The result is false when the folder already exists, which leads to another try; other errors
    // throw.
    if (std::filesystem::create_directory(pattern)) return;
  }
  throw std::runtime_error("no new temporary folder");
#else
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
#endif
}

}  // namespace

temp_dir::temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "diarygen-test-XXXXXX").string();
  make_new_folder(pattern);
  // Resolves symbolic links in the temporary path, so that path_ matches what getcwd reports
  // inside the folder.
  path_ = std::filesystem::canonical(pattern).string();
}

// Every call takes an error code, since an exception leaving a destructor would end the test
// program.
temp_dir::~temp_dir() {
  std::error_code ignored;
  // Tests may leave read-only folders behind; make them writable so they can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::none, ignored);
       !ignored && it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory follows links, so without the second check the permissions of a folder outside
    // the tree could change. Each folder is opened up before the iterator steps into it.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::wstring temp_dir::wpath() const { return widen(path_); }
std::string temp_dir::file(const std::string& relative) const { return path_ + "/" + relative; }
std::wstring temp_dir::wfile(const std::string& relative) const { return widen(file(relative)); }

void write_bytes(const std::string& file, const std::string& bytes) {
  const std::filesystem::path p(file);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file);
}

// A missing or unreadable file gives an empty string, just like an empty one; file_exists tells a
// missing file apart.
std::string read_bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  return bytes.str();
}

bool file_exists(const std::string& file) {
  std::error_code ignored;
  // Looks at the link itself, so a symbolic link with a missing target still counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(file, ignored));
}

// Rewrites a list of the second form as one of the first, cutting each line at its first tab:
// "a.html\tx" becomes "a.html". A line without a tab is kept whole, and a list with another
// heading is returned unchanged.
std::string listed_names(const std::string& list) {
  const std::string with_records = "diarygen-files 2\n";
  if (list.compare(0, with_records.size(), with_records) != 0) return list;
  std::string names = "diarygen-files 1\n";
  std::istringstream lines(list.substr(with_records.size()));
  for (std::string line; std::getline(lines, line);)
    names += line.substr(0, line.find('\t')) + "\n";
  return names;
}

file_tree tree_below(const std::string& folder) {
  file_tree tree;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = item.path().lexically_relative(folder).string();
    // Comes first because the checks below follow links and would report the target instead.
    if (item.is_symlink()) {
      tree[name] = "-> " + std::filesystem::read_symlink(item.path()).string();
    } else if (item.is_directory()) {
      // Indexing alone adds the key with an empty value, so empty folders show up too, and the
      // slash keeps them apart from files.
      tree[name + "/"];
    } else if (item.is_regular_file()) {
      const std::string bytes = read_bytes(item.path().string());
      tree[name] = item.path().filename() == ".diarygen-files" ? listed_names(bytes) : bytes;
    } else {
      tree[name] = "(not a regular file)";  // a FIFO, say, which a read would wait on
    }
  }
  return tree;
}

}  // namespace diarygen::testing
