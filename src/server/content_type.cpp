/*
 * Finds the content type of a name by comparing its end with a fixed table, whose entries also say
 * how the server treats the text. A name that matches no entry is sent as plain bytes.
 */
#include "server/content_type.h"

#include <cstring>

namespace diarygen {

namespace {

struct known_type {
  const char* extension;
  content_type type;
};

using kind = content_type::kind;

// Each extension has its dot in front, so none is the end of another and the order of the entries
// does not matter: "a.json" does not match ".js".
constexpr known_type kKnownTypes[] = {
    {".html", {"text/html", kind::page}},          {".htm", {"text/html", kind::page}},
    {".rdf", {"application/rdf+xml", kind::feed}}, {".xml", {"application/xml", kind::feed}},
    {".rss", {"application/rss+xml", kind::feed}}, {".css", {"text/css", kind::text}},
    {".js", {"text/javascript", kind::text}},      {".txt", {"text/plain", kind::text}},
    {".json", {"application/json", kind::other}},  {".png", {"image/png", kind::other}},
    {".jpg", {"image/jpeg", kind::other}},         {".jpeg", {"image/jpeg", kind::other}},
    {".gif", {"image/gif", kind::other}},          {".svg", {"image/svg+xml", kind::other}},
    {".webp", {"image/webp", kind::other}},        {".ico", {"image/x-icon", kind::other}},
    {".pdf", {"application/pdf", kind::other}},    {".woff2", {"font/woff2", kind::other}},
};

// The size is compared first, as the subtraction would wrap around for a text shorter than end.
bool ends_with(const std::string& text, const char* end) {
  const std::size_t size = std::strlen(end);
  return text.size() >= size && text.compare(text.size() - size, size, end) == 0;
}

}  // namespace

content_type content_type_of(const std::string& name) {
  for (const known_type& known : kKnownTypes) {
    if (ends_with(name, known.extension)) return known.type;
  }
  return {"application/octet-stream", kind::other};
}

}  // namespace diarygen
