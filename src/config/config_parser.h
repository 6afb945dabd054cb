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
#ifndef DIARYGEN_CONFIG_CONFIG_PARSER_H_
#define DIARYGEN_CONFIG_CONFIG_PARSER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "config/basic_xml.h"

namespace diarygen {

// The name of the configuration file, in the folder the program runs in, which this parser
// reads and names in its messages.
inline const std::wstring kConfigFileName = L"config.txt";

// A closing tag that names another element than its opening tag, and the lines (counted from 1)
// of both.
struct unmatched_tag {
  std::wstring opened;
  size_t opened_line;
  std::wstring closed;
  size_t closed_line;
};

// Where a text stops matching the grammar, and what was found there instead of what it needs.
struct parse_failure {
  size_t line = 0;  // counted from 1
  std::wstring what;
};

class config_parser {
 public:
  using node = basic_xml;

  // Deeper nesting is treated as not well formed: it keeps the tree, and the file written back
  // from it, within reasonable bounds.
  static constexpr size_t kMaxDepth = 1000;

  // Fills tree from text and returns true when the whole text matches the grammar; returns false
  // and leaves tree untouched otherwise. Throws run_error "parser<CharT> unmatch tag" with a line
  // that says where, for the first in the text, when the text matches but a closing tag names
  // another element than its opening tag.
  bool parse(const std::wstring& text, node& tree);

  // After parse returned false: where the text stopped matching, and why.
  const parse_failure& failure() const { return failure_; }

 private:
  static constexpr wchar_t kBackslash = L'\\';
  static constexpr wchar_t kQuote = L'"';

  bool at_end(size_t at) const { return at >= text_->size(); }
  wchar_t at(size_t i) const { return (*text_)[i]; }

  static bool is_name_char(wchar_t c);

  size_t line_at(size_t offset) const;
  // Keeps the first failure and returns false.
  bool fail(size_t at, std::wstring what);

  size_t skip_white_space(size_t i) const;

  // End of the name starting at i; i itself when there is none.
  size_t name_end(size_t i) const;

  bool element_starts_at(size_t i) const;

  // Parses an attribute at i; on success appends it and returns the position after it.
  bool parse_attribute(size_t i, node& n, size_t& end) const;

  // "<" name (ws attribute)* ">" at pos_, into a fresh node at the end of open.
  bool parse_open_tag(std::vector<node>& open);

  // "</" name ">" at pos_, compared with the name of the last open element; then the element's
  // trailing ws.
  bool parse_close_tag(const std::vector<node>& open);

  // (escape | any but < > \)* at pos_.
  void parse_text(node& n);

  bool parse_document(node& root);

  const std::wstring* text_ = nullptr;
  size_t pos_ = 0;
  std::vector<size_t> opened_at_;  // where each open element's opening tag starts
  std::optional<unmatched_tag> mismatch_;
  parse_failure failure_;
};

}  // namespace diarygen

#endif  // DIARYGEN_CONFIG_CONFIG_PARSER_H_
