#include "fs/path.h"

#include <algorithm>

#include "host/file_system.h"

namespace diarygen {

namespace {

std::wstring stored_form(std::wstring text) {
  std::replace(text.begin(), text.end(), L'\\', L'/');
  return text;
}

}  // namespace

path::path(const std::wstring& text) : text_(stored_form(text)) {}

path::path(const wchar_t* text) : text_(stored_form(text)) {}

path& path::operator/=(const std::wstring& text) {
  const std::wstring tail = stored_form(text);
  if (tail.empty()) return *this;
  if (!text_.empty() && text_.back() != L'/' && tail.front() != L'/') text_ += L'/';
  text_ += tail;
  return *this;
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
  // A copy: the view is into text_, which changes below.
  const std::wstring old(extension_text());
  // The "." leaf after a trailing "/" is not part of the text, so there is nothing to remove.
  if (!old.empty() && text_.size() >= old.size() &&
      text_.compare(text_.size() - old.size(), old.size(), old) == 0) {
    text_.erase(text_.size() - old.size());
  }
  const std::wstring tail = stored_form(extension);
  if (!tail.empty() && tail.front() != L'.') text_ += L'.';
  text_ += tail;
  return *this;
}

}  // namespace diarygen
