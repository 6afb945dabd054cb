#include "text/encoded_text.h"

#include <algorithm>

#include "text/format_characters.h"

namespace diarygen {

void encoded_text::append(std::wstring_view text) {
  if (text.empty()) return;
  has_nul_ = has_nul_ || text.find(L'\0') != std::wstring_view::npos;
  has_format_ = has_format_ || holds_format_characters(text);
  const size_t before = bytes_.size();
  if (!append_text_to_disk(text, encoding(), bytes_) && wide_ == nullptr) {
    // The text so far read back: its bytes give it.
    wide_ = std::make_shared<compact_text>(
        text_from_disk(std::string_view(bytes_).substr(0, before), encoding()));
  }
  if (wide_ != nullptr) own_wide().append(text);
  size_ += text.size();
}

void encoded_text::append(const encoded_text& other) {
  if (other.empty()) return;
  if (other.utf8_ != utf8_) {
    append(other.str());
    return;
  }
  if (wide_ == nullptr && other.wide_ != nullptr) wide_ = std::make_shared<compact_text>(str());
  if (wide_ != nullptr) own_wide().append(other.str());
  bytes_ += other.bytes_;
  size_ += other.size_;
  has_nul_ = has_nul_ || other.has_nul_;
  has_format_ = has_format_ || other.has_format_;
}

void encoded_text::append_round_trip(std::string_view bytes, const round_trip_facts& facts) {
  if (wide_ != nullptr) own_wide().append(text_from_disk(bytes, encoding()));
  bytes_ += bytes;
  size_ += facts.chars;
  has_format_ = has_format_ || facts.has_format;
}

void encoded_text::clear() {
  bytes_.clear();
  size_ = 0;
  wide_.reset();
  has_nul_ = false;
  has_format_ = false;
}

compact_text& encoded_text::own_wide() {
  if (wide_.use_count() > 1) wide_ = std::make_shared<compact_text>(*wide_);
  return *wide_;
}

std::wstring encoded_text::str() const {
  if (wide_ != nullptr) return wide_->str();
  return text_from_disk(bytes_, encoding());
}

bool encoded_text::may_contain(std::wstring_view pattern) const {
  if (!reads_back() || !findable_in_bytes(pattern)) return true;
  std::string wanted(pattern.begin(), pattern.end());
  // Pages are full of "<": the search looks for the rarer "%" of a placeholder first.
  const size_t anchor = std::min(wanted.find('%'), wanted.size() - 1);
  const std::string_view bytes = bytes_;
  for (size_t hit = bytes.find(wanted[anchor], anchor); hit != std::string_view::npos;
       hit = bytes.find(wanted[anchor], hit + 1)) {
    if (bytes.compare(hit - anchor, wanted.size(), wanted) == 0) return true;
  }
  return false;
}

// A match of the pattern's bytes starts at a character, as its first byte is no byte of a
// character of more bytes, and the pattern's other bytes are then single-byte characters.
bool encoded_text::findable_in_bytes(std::wstring_view pattern) {
  if (pattern.empty() || pattern[0] >= L'@') return false;
  return std::all_of(pattern.begin(), pattern.end(), [](wchar_t c) {
    return static_cast<std::uint32_t>(c) < 0x80 && c != L'\r' && c != L'\n';
  });
}

bool encoded_text::ends_with_start_of(std::wstring_view pattern, size_t count) const {
  const char* tail = bytes_.data() + bytes_.size() - count;
  for (size_t k = 0; k < count; ++k) {
    if (static_cast<unsigned char>(tail[k]) != static_cast<std::uint32_t>(pattern[k])) return false;
  }
  return true;
}

}  // namespace diarygen
