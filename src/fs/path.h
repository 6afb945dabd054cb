// A file-system path held as wide text in its stored form: components separated by "/", every
// backslash of the text it was made from stored as "/". A path is complete when it begins with
// a root as the host reads one (host::root_length): "/", and on Windows "C:/" or
// "//server/share/".
#ifndef DIARYGEN_FS_PATH_H_
#define DIARYGEN_FS_PATH_H_

#include <string>
#include <string_view>

namespace diarygen {

class path {
 public:
  path() = default;
  path(const std::wstring& text);
  path(const wchar_t* text);

  const std::wstring& text() const { return text_; }
  bool empty() const { return text_.empty(); }

  // Appends with one "/" between, unless this path ends with "/" or the text begins with one;
  // appending to an empty path copies the text, appending empty text changes nothing.
  path& operator/=(const std::wstring& text);
  path& operator/=(const wchar_t* text) { return *this /= std::wstring(text); }
  path& operator/=(const path& other) { return *this /= other.text(); }
  path operator/(const std::wstring& text) const;
  path operator/(const wchar_t* text) const { return path(*this) /= text; }
  path operator/(const path& other) const { return path(*this) /= other; }

  // The last component; "." after a trailing "/"; a path of separators only is its own leaf.
  path leaf() const;
  // The text of leaf(), without making a path: valid while this path is unchanged.
  std::wstring_view leaf_text() const;
  // The path without its leaf and the separators in front of it; "/" for "/x".
  path branch() const;
  bool has_branch() const { return !branch().empty(); }
  bool is_complete() const { return root_length() > 0; }
  // The length of the root the path begins with, 0 when it is relative.
  std::wstring::size_type root_length() const;
  // The path is its root alone.
  bool is_root() const { return !text_.empty() && root_length() == text_.size(); }

  // Removes the extension (the leaf from its last "." on) and appends extension, with a "." in
  // front unless it has one.
  path& replace_extension(const std::wstring& extension);

  friend bool operator==(const path& a, const path& b) { return a.text_ == b.text_; }
  friend bool operator!=(const path& a, const path& b) { return a.text_ != b.text_; }

 private:
  // Start of the leaf in text_; text_.size() when the leaf is the "." after a trailing "/".
  std::wstring::size_type leaf_start() const;
  // The text of the extension, without making a path.
  std::wstring_view extension_text() const;
  bool is_separators_only() const;

  std::wstring text_;
};

}  // namespace diarygen

#endif  // DIARYGEN_FS_PATH_H_
