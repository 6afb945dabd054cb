// The markup tree of config.txt: named elements holding either a text or child elements, with
// attributes. Texts and attribute values keep their escape backslashes as read.
#ifndef DIARYGEN_CONFIG_BASIC_XML_H_
#define DIARYGEN_CONFIG_BASIC_XML_H_

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace diarygen {

template <class CharT>
struct basic_xml_attribute {
  std::basic_string<CharT> name;
  std::basic_string<CharT> value;
};

template <class CharT>
class basic_xml {
 public:
  using string = std::basic_string<CharT>;
  using attribute = basic_xml_attribute<CharT>;

  basic_xml() = default;
  explicit basic_xml(string element_name) : name(std::move(element_name)) {}

  string name;
  string text;
  std::vector<basic_xml> children;
  std::vector<attribute> attributes;

  // The first direct child called child_name; throws std::invalid_argument otherwise.
  basic_xml& child(const string& child_name) {
    return const_cast<basic_xml&>(std::as_const(*this).child(child_name));
  }
  const basic_xml& child(const string& child_name) const {
    for (const basic_xml& c : children) {
      if (c.name == child_name) return c;
    }
    throw std::invalid_argument("basic_xml<CharT> search string not found");
  }

  // An element holds a text or children, never both.
  void set_text(string value) {
    children.clear();
    text = std::move(value);
  }
  void add_child(basic_xml node) {
    children.push_back(std::move(node));
    text.clear();
  }

  // The markup of this element and its subtree: one TAB per level of depth, children on lines
  // of their own, no line end after the closing tag.
  string serialize() const {
    string out;
    write(out, 0);
    return out;
  }

 private:
  static constexpr CharT kBackslash = CharT('\\');

  void write(string& out, size_t depth) const {
    out.append(depth, CharT('\t'));
    out += CharT('<');
    out += name;
    for (const attribute& a : attributes) {
      out += CharT(' ');
      out += a.name;
      out += CharT('=');
      out += CharT('"');
      out += a.value;
      out += CharT('"');
    }
    out += CharT('>');
    if (!children.empty()) {
      out += CharT('\n');
      for (const basic_xml& c : children) {
        c.write(out, depth + 1);
        out += CharT('\n');
      }
      out.append(depth, CharT('\t'));
    } else {
      write_text(out);
    }
    out += CharT('<');
    out += CharT('/');
    out += name;
    out += CharT('>');
  }

  // Escape pairs (a backslash and the character after it) are copied as they are, so a text
  // read from the file is written back unchanged; a bracket outside a pair becomes a backslash.
  // A written text must not end in an unpaired backslash, which would escape the "<" of the
  // closing tag: such a backslash is doubled.
  void write_text(string& out) const {
    const size_t start = out.size();
    for (size_t i = 0; i < text.size(); ++i) {
      const CharT c = text[i];
      if (c == kBackslash && i + 1 < text.size()) {
        out += c;
        out += text[++i];
      } else if (c == CharT('<') || c == CharT('>')) {
        out += kBackslash;
      } else {
        out += c;
      }
    }
    bool unpaired = false;
    for (size_t i = start; i < out.size(); ++i) {
      if (out[i] == kBackslash) {
        unpaired = i + 1 == out.size();
        ++i;
      }
    }
    if (unpaired) out += kBackslash;
  }
};

}  // namespace diarygen

#endif  // DIARYGEN_CONFIG_BASIC_XML_H_
