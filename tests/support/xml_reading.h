// A feed as libxml2, the parser most feed readers are built on, reads it: for the feed's unit
// tests and the page assembly fuzz target. Nothing is fetched: no DTD, no entity from outside.
#ifndef DIARYGEN_TESTS_SUPPORT_XML_READING_H_
#define DIARYGEN_TESTS_SUPPORT_XML_READING_H_

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <string>
#include <string_view>
#include <vector>

namespace diarygen::testing {

// What a document gave: every error and warning of the parser (well-formedness and namespaces),
// and the text of every element in document order with its name as written.
struct xml_reading {
  std::vector<std::string> errors;
  struct element {
    std::string name;
    std::string text;
  };
  std::vector<element> elements;

  // The texts of the elements named name, in order.
  std::vector<std::string> texts_of(std::string_view name) const {
    std::vector<std::string> texts;
    for (const element& e : elements) {
      if (e.name == name) texts.push_back(e.text);
    }
    return texts;
  }
};

// A feed template that is a well-formed RSS 1.0 document, with every placeholder of the feed.
inline const std::wstring& rss10_template() {
  static const std::wstring text =
      L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      L"<rdf:RDF xmlns=\"http://purl.org/rss/1.0/\" "
      L"xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
      L"xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      L"<channel rdf:about=\"<%rss>\">\n<title><%site_name></title>\n<link><%home_addr></link>\n"
      L"<description>d</description>\n<items><rdf:Seq><%rdf_li></rdf:Seq></items>\n</channel>\n"
      L"<%rdf_item>\n</rdf:RDF>\n";
  return text;
}

namespace xml_detail {

inline void collect_error(void* errors, xmlErrorPtr error) {
  std::string message = error->message != nullptr ? error->message : "unknown error";
  while (!message.empty() && message.back() == '\n') message.pop_back();
  static_cast<std::vector<std::string>*>(errors)->push_back("line " + std::to_string(error->line) +
                                                            ": " + message);
}

inline void collect_elements(xmlNodePtr node, std::vector<xml_reading::element>& out) {
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    std::string name = reinterpret_cast<const char*>(node->name);
    if (node->ns != nullptr && node->ns->prefix != nullptr) {
      name = std::string(reinterpret_cast<const char*>(node->ns->prefix)) + ":" + name;
    }
    xmlChar* text = xmlNodeGetContent(node);
    out.push_back({name, text != nullptr ? reinterpret_cast<const char*>(text) : ""});
    xmlFree(text);
    collect_elements(node->children, out);
  }
}

}  // namespace xml_detail

inline xml_reading read_xml(std::string_view bytes) {
  xml_reading reading;
  xmlSetStructuredErrorFunc(&reading.errors, xml_detail::collect_error);
  xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "feed.rdf", nullptr,
                                XML_PARSE_NONET);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (doc == nullptr) {
    if (reading.errors.empty()) reading.errors.push_back("not read");
    return reading;
  }
  xml_detail::collect_elements(xmlDocGetRootElement(doc), reading.elements);
  xmlFreeDoc(doc);
  return reading;
}

}  // namespace diarygen::testing

#endif  // DIARYGEN_TESTS_SUPPORT_XML_READING_H_
