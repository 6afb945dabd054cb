#include "config/basic_xml.h"

#include <utility>

#include "text/run_error.h"

namespace diarygen {

namespace {

constexpr wchar_t kBackslash = L'\\';

}  // namespace

bool basic_xml::reads_back_as_is(std::wstring_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kBackslash) {
      if (++i == text.size()) return false;
    } else if (text[i] == L'<' || text[i] == L'>') {
      return false;
    }
  }
  return true;
}

basic_xml& basic_xml::child(const std::wstring& child_name) {
  return const_cast<basic_xml&>(std::as_const(*this).child(child_name));
}

const basic_xml& basic_xml::child(const std::wstring& child_name) const {
  if (const basic_xml* found = find_child(child_name)) return *found;
  throw run_error(kMissingChildMessage);
}

const basic_xml* basic_xml::find_child(const std::wstring& child_name) const {
  for (const basic_xml& c : children) {
    if (c.name == child_name) return &c;
  }
  return nullptr;
}

void basic_xml::set_text(std::wstring value) {
  children.clear();
  text = std::move(value);
}

void basic_xml::add_child(basic_xml node) {
  children.push_back(std::move(node));
  text.clear();
}

std::wstring basic_xml::serialize() const {
  std::wstring out;
  write(out, 0);
  return out;
}

void basic_xml::write(std::wstring& out, size_t depth) const {
  out.append(depth, L'\t');
  out += L'<';
  out += name;
  for (const attribute& a : attributes) {
    out += L' ';
    out += a.name;
    out += L'=';
    out += L'"';
    out += a.value;
    out += L'"';
  }
  out += L'>';
  if (!children.empty()) {
    out += L'\n';
    for (const basic_xml& c : children) {
      c.write(out, depth + 1);
      out += L'\n';
    }
    out.append(depth, L'\t');
  } else {
    write_text(out);
  }
  out += L'<';
  out += L'/';
  out += name;
  out += L'>';
}

// A text in the form the parser reads (every backslash starts an escape pair, brackets stand
// only in pairs) is written unchanged, so a text read from the file is written back as it
// was. In any other text each bracket becomes a backslash; keeping its pairs there could let
// such a backslash pair with the backslash of a pair after it and leave that pair's bracket
// bare. The written text then holds no bracket, and a lone backslash at its end, which would
// escape the "<" of the closing tag, is doubled.
void basic_xml::write_text(std::wstring& out) const {
  if (reads_back_as_is(text)) {
    out += text;
    return;
  }
  const size_t start = out.size();
  for (const wchar_t c : text) out += (c == L'<' || c == L'>') ? kBackslash : c;
  size_t trailing = 0;
  while (out.size() - trailing > start && out[out.size() - 1 - trailing] == kBackslash) {
    ++trailing;
  }
  if (trailing % 2 == 1) out += kBackslash;
}

}  // namespace diarygen
