/*
 * Turns a text in the tag format into an element tree in one forward pass, and reports a text that
 * does not match with a plain false. parse_document drives the pass, holding the open elements in
 * a vector, while the tag and text steps advance the shared pos_. A wrong closing name only sets
 * mismatch_, which parse turns into an exception after the whole text has matched.
 */
#include "config/parser.h"

#include <stdexcept>
#include <utility>

#include "config/white_space.h"

namespace diarygen {

bool parser::parse(const std::wstring& text, node& tree) {
  text_ = &text;
  pos_ = 0;
  mismatch_ = false;
  // Filled in place of tree, which is assigned only after both checks have passed.
  node root;
  if (!parse_document(root)) return false;
  if (mismatch_) throw std::out_of_range("parser<CharT> unmatch tag");
  tree = std::move(root);
  return true;
}

bool parser::is_name_char(wchar_t c) {
  return !is_white_space(c) && c != L'=' && c != L'/' && c != L'<' && c != L'>' && c != kQuote;
}

size_t parser::skip_white_space(size_t i) const {
  while (!at_end(i) && is_white_space(at(i))) ++i;
  return i;
}

size_t parser::name_end(size_t i) const {
  while (!at_end(i) && is_name_char(at(i))) ++i;
  return i;
}

bool parser::element_starts_at(size_t i) const {
  return !at_end(i + 1) && at(i) == L'<' && is_name_char(at(i + 1));
}

bool parser::parse_attribute(size_t i, node& n, size_t& end) const {
  const size_t name_stop = name_end(i);
  // at_end(name_stop + 1) guards the two reads after it, the "=" and the opening quote.
  if (name_stop == i || at_end(name_stop + 1) || at(name_stop) != L'=' ||
      at(name_stop + 1) != kQuote) {
    return false;
  }
  size_t j = name_stop + 2;
  while (!at_end(j) && at(j) != kQuote) {
    j += (at(j) == kBackslash && !at_end(j + 1)) ? 2 : 1;
  }
  if (at_end(j)) return false;
  // For id="7" at i = 0, name_stop is 2 and j runs from 4 to 5, so the value is one character from
  // 4, and end becomes 6.
  n.attributes.push_back(
      {text_->substr(i, name_stop - i), text_->substr(name_stop + 2, j - name_stop - 2)});
  end = j + 1;
  return true;
}

bool parser::parse_open_tag(node& n) {
  const size_t name_start = pos_ + 1;
  const size_t name_stop = name_end(name_start);
  if (name_stop == name_start) return false;
  n = node(text_->substr(name_start, name_stop - name_start));
  // Moves only past complete attributes, so anything malformed is left at i, where the test for
  // ">" rejects it.
  size_t i = name_stop;
  size_t end;
  while (!at_end(i) && is_white_space(at(i)) && parse_attribute(i + 1, n, end)) i = end;
  if (at_end(i) || at(i) != L'>') return false;
  pos_ = i + 1;
  return true;
}

bool parser::parse_close_tag(const node& n) {
  if (at_end(pos_ + 1) || at(pos_) != L'<' || at(pos_ + 1) != L'/') return false;
  const size_t name_start = pos_ + 2;
  const size_t name_stop = name_end(name_start);
  if (name_stop == name_start || at_end(name_stop) || at(name_stop) != L'>') return false;
  if (text_->compare(name_start, name_stop - name_start, n.name) != 0) mismatch_ = true;
  // Taking the trailing blanks here lets parse_document test for a sibling or the end of the text
  // directly at pos_.
  pos_ = skip_white_space(name_stop + 1);
  return true;
}

void parser::parse_text(node& n) {
  size_t i = pos_;
  while (!at_end(i)) {
    const wchar_t c = at(i);
    // A backslash takes the next character with it, even "<" or ">"; as the last character of the
    // text it ends the value instead.
    if (c == kBackslash && !at_end(i + 1)) {
      i += 2;
    } else if (c == L'<' || c == L'>' || c == kBackslash) {
      break;
    } else {
      ++i;
    }
  }
  n.set_text(text_->substr(pos_, i - pos_));
  pos_ = i;
}

bool parser::parse_document(node& root) {
  pos_ = skip_white_space(0);
  if (at_end(pos_) || at(pos_) != L'<') return false;
  std::vector<node> open;  // the elements whose closing tag is still to come
  open.emplace_back();
  if (!parse_open_tag(open.back())) return false;
  for (;;) {
    // Just after an opening tag: decide the content.
    const size_t child = skip_white_space(pos_);
    if (element_starts_at(child)) {
      // open already counts the parent, so a parent at level 1000 may hold text but no child.
      if (open.size() >= kMaxDepth) return false;
      pos_ = child;
      open.emplace_back();
      if (!parse_open_tag(open.back())) return false;
      continue;
    }
    parse_text(open.back());
    // Close elements until one has another child element next.
    for (;;) {
      if (!parse_close_tag(open.back())) return false;
      // Moved out before pop_back destroys the slot, then handed to the parent or, for the last
      // one, to root.
      node done = std::move(open.back());
      open.pop_back();
      if (open.empty()) {
        root = std::move(done);
        return at_end(pos_);
      }
      open.back().add_child(std::move(done));
      // Otherwise the loop goes round and the parent itself must close here, which is how text
      // after a child is refused.
      if (element_starts_at(pos_)) break;
    }
    open.emplace_back();
    if (!parse_open_tag(open.back())) return false;
  }
}

}  // namespace diarygen
