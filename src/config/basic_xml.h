// The markup tree of config.txt: named elements holding either a text or child elements, with
// attributes. Texts and attribute values keep their escape backslashes as read.
#ifndef DIARYGEN_CONFIG_BASIC_XML_H_
#define DIARYGEN_CONFIG_BASIC_XML_H_

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace diarygen {

struct basic_xml_attribute {
  std::wstring name;
  std::wstring value;
};

// The lookup error: an element has no child of the name sought. Its text does not name the
// child; name() does, for the line that tells the user which setting is missing.
class missing_child : public std::invalid_argument {
 public:
  explicit missing_child(std::wstring child_name)
      : std::invalid_argument("basic_xml<CharT> search string not found"),
        name_(std::move(child_name)) {}
  const std::wstring& name() const { return name_; }

 private:
  std::wstring name_;
};

class basic_xml {
 public:
  using attribute = basic_xml_attribute;

  basic_xml() = default;
  explicit basic_xml(std::wstring element_name) : name(std::move(element_name)) {}

  std::wstring name;
  std::wstring text;
  std::vector<basic_xml> children;
  std::vector<attribute> attributes;

  // The first direct child called child_name; throws missing_child otherwise.
  basic_xml& child(const std::wstring& child_name);
  const basic_xml& child(const std::wstring& child_name) const;

  // An element holds a text or children, never both.
  void set_text(std::wstring value);
  void add_child(basic_xml node);

  // The markup of this element and its subtree: one TAB per level of depth, children on lines
  // of their own, no line end after the closing tag.
  std::wstring serialize() const;

 private:
  void write(std::wstring& out, size_t depth) const;
  void write_text(std::wstring& out) const;
};

}  // namespace diarygen

#endif  // DIARYGEN_CONFIG_BASIC_XML_H_
