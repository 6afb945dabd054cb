// The markup tree of config.txt: named elements holding either a text or child elements, with
// attributes. Texts and attribute values keep their escape backslashes as read.
#ifndef DIARYGEN_CONFIG_BASIC_XML_H_
#define DIARYGEN_CONFIG_BASIC_XML_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace diarygen {

struct basic_xml_attribute {
  std::wstring name;
  std::wstring value;
};

// The text of the error of a lookup that finds no child of the name sought.
inline const wchar_t* const kMissingChildMessage = L"basic_xml<CharT> search string not found";

class basic_xml {
 public:
  using attribute = basic_xml_attribute;

  basic_xml() = default;
  explicit basic_xml(std::wstring element_name) : name(std::move(element_name)) {}

  std::wstring name;
  std::wstring text;
  std::vector<basic_xml> children;
  std::vector<attribute> attributes;

  // The first direct child called child_name; throws run_error with kMissingChildMessage
  // otherwise.
  basic_xml& child(const std::wstring& child_name);
  const basic_xml& child(const std::wstring& child_name) const;
  // The same, or null when there is none.
  const basic_xml* find_child(const std::wstring& child_name) const;

  // An element holds a text or children, never both.
  void set_text(std::wstring value);
  void add_child(basic_xml node);

  // The markup of this element and its subtree: one TAB per level of depth, children on lines
  // of their own, no line end after the closing tag.
  std::wstring serialize() const;

  // True when text, written as an element's text, reads back as it is: every backslash starts
  // an escape pair and no bracket stands bare.
  static bool reads_back_as_is(std::wstring_view text);

 private:
  void write(std::wstring& out, size_t depth) const;
  void write_text(std::wstring& out) const;
};

}  // namespace diarygen

#endif  // DIARYGEN_CONFIG_BASIC_XML_H_
