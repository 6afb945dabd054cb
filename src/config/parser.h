// The parser of config.txt's tag format: nested elements with attributes and text, and a
// backslash escape; no declarations, comments, entities, empty-element tags or mixed content.
//
// The grammar, matched against the whole text:
//   element    := ws* open-tag content close-tag ws*
//   open-tag   := "<" name (one ws, attribute)* ">"
//   content    := element+ | text
//   close-tag  := "<" "/" name ">"
//   name       := (any but ws = / < > ")+
//   attribute  := name "=" '"' (escape | any but ")* '"'
//   text       := (escape | any but < > \)*
//   escape     := "\" any
// Names, attribute values and texts are kept as the raw characters matched: escapes are not
// decoded. Content is elements exactly when, after white space, a "<" and a name character
// follow; once a choice is taken a failure anywhere fails the whole text, so the parser runs
// without backtracking and without recursion.
#ifndef DIARYGEN_CONFIG_PARSER_H_
#define DIARYGEN_CONFIG_PARSER_H_

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/basic_xml.h"
#include "config/white_space.h"

namespace diarygen {

class parser {
 public:
  using node = basic_xml;

  // Deeper nesting is treated as not well formed: it keeps the tree, and the file written back
  // from it, within reasonable bounds.
  static constexpr size_t kMaxDepth = 1000;

  // Fills tree from text and returns true when the whole text matches the grammar; returns false
  // and leaves tree untouched otherwise. Throws std::out_of_range "parser<CharT> unmatch tag"
  // when the text matches but a closing tag names another element than its opening tag.
  bool parse(const std::wstring& text, node& tree) {
    text_ = &text;
    pos_ = 0;
    mismatch_ = false;
    node root;
    if (!parse_document(root)) return false;
    if (mismatch_) throw std::out_of_range("parser<CharT> unmatch tag");
    tree = std::move(root);
    return true;
  }

 private:
  static constexpr wchar_t kBackslash = L'\\';
  static constexpr wchar_t kQuote = L'"';

  bool at_end(size_t at) const { return at >= text_->size(); }
  wchar_t at(size_t i) const { return (*text_)[i]; }

  static bool is_name_char(wchar_t c) {
    return !is_white_space(c) && c != L'=' && c != L'/' && c != L'<' && c != L'>' && c != kQuote;
  }

  size_t skip_white_space(size_t i) const {
    while (!at_end(i) && is_white_space(at(i))) ++i;
    return i;
  }

  // End of the name starting at i; i itself when there is none.
  size_t name_end(size_t i) const {
    while (!at_end(i) && is_name_char(at(i))) ++i;
    return i;
  }

  bool element_starts_at(size_t i) const {
    return !at_end(i + 1) && at(i) == L'<' && is_name_char(at(i + 1));
  }

  // Parses an attribute at i; on success appends it and returns the position after it.
  bool parse_attribute(size_t i, node& n, size_t& end) const {
    const size_t name_stop = name_end(i);
    if (name_stop == i || at_end(name_stop + 1) || at(name_stop) != L'=' ||
        at(name_stop + 1) != kQuote) {
      return false;
    }
    size_t j = name_stop + 2;
    while (!at_end(j) && at(j) != kQuote) {
      j += (at(j) == kBackslash && !at_end(j + 1)) ? 2 : 1;
    }
    if (at_end(j)) return false;
    n.attributes.push_back(
        {text_->substr(i, name_stop - i), text_->substr(name_stop + 2, j - name_stop - 2)});
    end = j + 1;
    return true;
  }

  // "<" name (ws attribute)* ">" at pos_, into a fresh node.
  bool parse_open_tag(node& n) {
    const size_t name_start = pos_ + 1;
    const size_t name_stop = name_end(name_start);
    if (name_stop == name_start) return false;
    n = node(text_->substr(name_start, name_stop - name_start));
    size_t i = name_stop;
    size_t end;
    while (!at_end(i) && is_white_space(at(i)) && parse_attribute(i + 1, n, end)) i = end;
    if (at_end(i) || at(i) != L'>') return false;
    pos_ = i + 1;
    return true;
  }

  // "</" name ">" at pos_, compared with the element's name; then the element's trailing ws.
  bool parse_close_tag(const node& n) {
    if (at_end(pos_ + 1) || at(pos_) != L'<' || at(pos_ + 1) != L'/') return false;
    const size_t name_start = pos_ + 2;
    const size_t name_stop = name_end(name_start);
    if (name_stop == name_start || at_end(name_stop) || at(name_stop) != L'>') return false;
    if (text_->compare(name_start, name_stop - name_start, n.name) != 0) mismatch_ = true;
    pos_ = skip_white_space(name_stop + 1);
    return true;
  }

  // (escape | any but < > \)* at pos_.
  void parse_text(node& n) {
    size_t i = pos_;
    while (!at_end(i)) {
      const wchar_t c = at(i);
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

  bool parse_document(node& root) {
    pos_ = skip_white_space(0);
    if (at_end(pos_) || at(pos_) != L'<') return false;
    std::vector<node> open;  // the elements whose closing tag is still to come
    open.emplace_back();
    if (!parse_open_tag(open.back())) return false;
    for (;;) {
      // Just after an opening tag: decide the content.
      const size_t child = skip_white_space(pos_);
      if (element_starts_at(child)) {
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
        node done = std::move(open.back());
        open.pop_back();
        if (open.empty()) {
          root = std::move(done);
          return at_end(pos_);
        }
        open.back().add_child(std::move(done));
        if (element_starts_at(pos_)) break;
      }
      open.emplace_back();
      if (!parse_open_tag(open.back())) return false;
    }
  }

  const std::wstring* text_ = nullptr;
  size_t pos_ = 0;
  bool mismatch_ = false;
};

}  // namespace diarygen

#endif  // DIARYGEN_CONFIG_PARSER_H_
