#include "fs/path.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "host/file_system.h"

namespace diarygen {

namespace {

bool is_separator(wchar_t c) { return c == L'/' || c == L'\\'; }

std::wstring stored_form(std::wstring text) {
  std::replace(text.begin(), text.end(), L'\\', L'/');
  return text;
}

// Appends stored_form(text) to out without a copy of it: paths are joined for every file.
void append_stored_form(const std::wstring& text, std::wstring& out) {
  const size_t from = out.size();
  out += text;
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), L'\\', L'/');
}

}  // namespace

path::path(const std::wstring& text) : text_(stored_form(text)) {}

path::path(const wchar_t* text) : text_(stored_form(text)) {}

path& path::operator/=(const std::wstring& text) {
  if (text.empty()) return *this;
  if (!text_.empty() && text_.back() != L'/' && !is_separator(text.front())) text_ += L'/';
  append_stored_form(text, text_);
  return *this;
}

path path::operator/(const std::wstring& text) const {
  // Made with room for both: a run joins a path for every file it lists.
  path joined;
  joined.text_.reserve(text_.size() + 1 + text.size());
  joined.text_ = text_;
  joined /= text;
  return joined;
}

bool path::is_separators_only() const {
  return !text_.empty() && text_.find_first_not_of(L'/') == std::wstring::npos;
}

std::wstring::size_type path::leaf_start() const {
  if (text_.empty() || text_.back() == L'/') return text_.size();
  const auto slash = text_.rfind(L'/');
  return slash == std::wstring::npos ? 0 : slash + 1;
}

std::wstring_view path::leaf_text() const {
  if (text_.empty()) return {};
  if (is_separators_only()) return L"/";
  const auto start = leaf_start();
  return start == text_.size() ? L"." : std::wstring_view(text_).substr(start);
}

path path::leaf() const { return path(std::wstring(leaf_text())); }

std::wstring::size_type path::root_length() const { return host::root_length(text_); }

path path::branch() const {
  if (text_.empty() || is_separators_only() || is_root()) return path();
  auto end = leaf_start();
  while (end > 0 && text_[end - 1] == L'/') --end;
  // Only the root was in front of the leaf.
  const auto root = root_length();
  if (end == 0 || end < root) return text_.substr(0, root);
  return text_.substr(0, end);
}

std::wstring_view path::extension_text() const {
  const std::wstring_view name = leaf_text();
  const auto dot = name.rfind(L'.');
  return dot == std::wstring_view::npos ? std::wstring_view() : name.substr(dot);
}

path& path::replace_extension(const std::wstring& extension) {
  // The view is into text_: only its size is kept past the comparison.
  const std::wstring_view old = extension_text();
  const size_t old_size = old.size();
  // The "." leaf after a trailing "/" is not part of the text, so there is nothing to remove.
  if (old_size != 0 && text_.size() >= old_size &&
      text_.compare(text_.size() - old_size, old_size, old) == 0) {
    text_.erase(text_.size() - old_size);
  }
  if (!extension.empty() && extension.front() != L'.') text_ += L'.';
  append_stored_form(extension, text_);
  return *this;
}

}  // namespace diarygen
