// A fresh temporary folder for one test, removed with everything in it afterwards.
#ifndef DIARYGEN_TESTS_SUPPORT_TEMP_DIR_H_
#define DIARYGEN_TESTS_SUPPORT_TEMP_DIR_H_

#include <map>
#include <string>

namespace diarygen::testing {

class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;

  // The folder's complete path, UTF-8, without a trailing "/".
  const std::string& path() const { return path_; }
  std::wstring wpath() const;

  // path() + "/" + relative.
  std::string file(const std::string& relative) const;
  std::wstring wfile(const std::string& relative) const;

 private:
  std::string path_;
};

// Writes bytes to a file, creating its folders; reads a file's bytes (empty when missing).
void write_bytes(const std::string& file, const std::string& bytes);
std::string read_bytes(const std::string& file);
bool file_exists(const std::string& file);

// The names of a list of the files written (out/.diarygen-files) as its first version holds them:
// a list with records ("diarygen-files 2") without them, whose sizes, times and inodes no two
// trees share; any other bytes as they are.
std::string listed_names(const std::string& list);

// Everything below a folder by its path relative to it, links not followed: a file with its
// bytes (a list of the files written with its listed_names), a folder with "/" at the end of its
// name and no bytes, a link with "-> " and its target, anything else (a FIFO, say) as "(not a
// regular file)", unread.
using file_tree = std::map<std::string, std::string>;
file_tree tree_below(const std::string& folder);

}  // namespace diarygen::testing

#endif  // DIARYGEN_TESTS_SUPPORT_TEMP_DIR_H_
