/*
 * Matches a whole text against the tag format in one forward scan and builds its element tree.
 * parse resets the state and runs parse_document, which keeps the open elements on a stack while
 * the tag and text steps move pos_ over what they match. The first step that does not match
 * records a line and a reason and ends the scan. A closing tag with a wrong name is only
 * remembered, and thrown once the whole text has matched.
 */
#include "config/config_parser.h"

#include <algorithm>
#include <utility>

#include "config/white_space.h"
#include "text/run_error.h"

namespace diarygen {

namespace {

[[noreturn]] void throw_unmatched(const unmatched_tag& tag) {
  std::wstring where =
      kConfigFileName + L":" + std::to_wstring(tag.closed_line) + L": <" + tag.opened + L">";
  if (tag.opened_line != tag.closed_line) where += L" of line " + std::to_wstring(tag.opened_line);
  throw run_error(L"parser<CharT> unmatch tag", where + L" is closed by </" + tag.closed + L">");
}

}  // namespace

bool config_parser::parse(const std::wstring& text, node& tree) {
  // Only a pointer is kept, so text must outlive every helper call that reads through it.
  text_ = &text;
  pos_ = 0;
  opened_at_.clear();
  mismatch_.reset();
  failure_ = parse_failure();
  // Built apart from tree, so that neither a failure nor the throw below changes the caller's
  // tree.
  node root;
  if (!parse_document(root)) return false;
  if (mismatch_) throw_unmatched(*mismatch_);
  tree = std::move(root);
  return true;
}

bool config_parser::is_name_char(wchar_t c) {
  return !is_white_space(c) && c != L'=' && c != L'/' && c != L'<' && c != L'>' && c != kQuote;
}

size_t config_parser::line_at(size_t offset) const {
  // Counts line feeds only, so CR LF is one line break. Each call scans from the start of the
  // text, which is affordable because only failures and mismatches ask for a line.
  return 1 + static_cast<size_t>(std::count(text_->begin(), text_->begin() + offset, L'\n'));
}

bool config_parser::fail(size_t at, std::wstring what) {
  failure_ = {line_at(std::min(at, text_->size())), std::move(what)};
  return false;
}

size_t config_parser::skip_white_space(size_t i) const {
  while (!at_end(i) && is_white_space(at(i))) ++i;
  return i;
}

size_t config_parser::name_end(size_t i) const {
  while (!at_end(i) && is_name_char(at(i))) ++i;
  return i;
}

bool config_parser::element_starts_at(size_t i) const {
  // Testing i + 1 covers both reads. "</" is no start, because "/" is not a name character.
  return !at_end(i + 1) && at(i) == L'<' && is_name_char(at(i + 1));
}

bool config_parser::parse_attribute(size_t i, node& n, size_t& end) const {
  const size_t name_stop = name_end(i);
  if (name_stop == i || at_end(name_stop + 1) || at(name_stop) != L'=' ||
      at(name_stop + 1) != kQuote) {
    return false;
  }
  size_t j = name_stop + 2;
  while (!at_end(j) && at(j) != kQuote) {
    // An escape is stepped over whole, so \" does not end the value; a backslash that is the last
    // character counts as one, which keeps j within the text.
    j += (at(j) == kBackslash && !at_end(j + 1)) ? 2 : 1;
  }
  if (at_end(j)) return false;
  n.attributes.push_back(
      {text_->substr(i, name_stop - i), text_->substr(name_stop + 2, j - name_stop - 2)});
  end = j + 1;
  return true;
}

bool config_parser::parse_open_tag(std::vector<node>& open) {
  const size_t name_start = pos_ + 1;
  const size_t name_stop = name_end(name_start);
  if (name_stop == name_start) return fail(pos_, L"a tag without a name");
  node& n = open.emplace_back(text_->substr(name_start, name_stop - name_start));
  // Pushed together with the node, and popped with it in parse_document, so the last entry belongs
  // to open.back().
  opened_at_.push_back(pos_);
  // i stays behind the last complete attribute. A second blank, or a blank before ">", makes
  // parse_attribute fail, and the check for ">" then refuses the tag.
  size_t i = name_stop;
  size_t end;
  while (!at_end(i) && is_white_space(at(i)) && parse_attribute(i + 1, n, end)) i = end;
  if (at_end(i) || at(i) != L'>') {
    return fail(i, L"<" + n.name + L" goes on with neither \">\" nor one blank and name=\"value\"");
  }
  pos_ = i + 1;
  return true;
}

bool config_parser::parse_close_tag(const std::vector<node>& open) {
  const node& n = open.back();
  const std::wstring expected = L"</" + n.name + L"> expected";
  if (at_end(pos_ + 1) || at(pos_) != L'<' || at(pos_ + 1) != L'/') {
    return fail(pos_, at_end(pos_) ? expected + L" before the end of the text"
                                   : expected + L" where \"" + std::wstring(1, at(pos_)) +
                                         L"\" stands (a bracket or backslash in a value needs a "
                                         L"backslash before it)");
  }
  const size_t name_start = pos_ + 2;
  const size_t name_stop = name_end(name_start);
  if (name_stop == name_start || at_end(name_stop) || at(name_stop) != L'>') {
    return fail(pos_, expected);
  }
  // The scan goes on after a mismatch, since a later failure takes precedence over it; only the
  // first is kept.
  if (!mismatch_ && text_->compare(name_start, name_stop - name_start, n.name) != 0) {
    mismatch_ = unmatched_tag{n.name, line_at(opened_at_.back()),
                              text_->substr(name_start, name_stop - name_start), line_at(pos_)};
  }
  pos_ = skip_white_space(name_stop + 1);
  return true;
}

void config_parser::parse_text(node& n) {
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
  // The text is cut out with its backslashes still in it.
  n.set_text(text_->substr(pos_, i - pos_));
  pos_ = i;
}

bool config_parser::parse_document(node& root) {
  pos_ = skip_white_space(0);
  if (at_end(pos_)) return fail(pos_, L"no element");
  if (at(pos_) != L'<') return fail(pos_, L"the text does not begin with a tag");
  std::vector<node> open;  // the elements whose closing tag is still to come
  if (!parse_open_tag(open)) return false;
  for (;;) {
    // Just after an opening tag: decide the content.
    const size_t child = skip_white_space(pos_);
    if (element_starts_at(child)) {
      // Checked before the push: with 1000 elements open, the next child is refused.
      if (open.size() >= kMaxDepth) return fail(child, L"elements nested too deep");
      // Skips the blanks before a child element. Without a child pos_ stays put, so parse_text
      // keeps leading blanks as part of the value.
      pos_ = child;
      if (!parse_open_tag(open)) return false;
      continue;
    }
    parse_text(open.back());
    // Close elements until one has another child element next.
    for (;;) {
      if (!parse_close_tag(open)) return false;
      node done = std::move(open.back());
      open.pop_back();
      opened_at_.pop_back();
      if (open.empty()) {
        root = std::move(done);
        return at_end(pos_) || fail(pos_, L"text after the end of <" + root.name + L">");
      }
      // A child joins its parent when it closes, which keeps siblings in text order.
      open.back().add_child(std::move(done));
      if (element_starts_at(pos_)) break;
    }
    // The new sibling takes the place of the element just popped, so the depth needs no second
    // check.
    if (!parse_open_tag(open)) return false;
  }
}

}  // namespace diarygen
