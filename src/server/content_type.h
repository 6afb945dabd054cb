// The content type of a file sent, by its extension, and what the server does with its text:
// pages and feeds get the local address (pages also the reload script), text files a charset.
#ifndef DIARYGEN_SERVER_CONTENT_TYPE_H_
#define DIARYGEN_SERVER_CONTENT_TYPE_H_

#include <string>

namespace diarygen {

struct content_type {
  enum class kind {
    page,  // HTML: the address replaced, the reload script added, the charset of its bytes
    feed,  // always UTF-8: the address replaced
    text,  // CSS, JavaScript, plain text: the charset of its bytes
    other  // images, fonts, JSON, anything unknown: as it is
  };
  const char* type;
  kind treated;
};

content_type content_type_of(const std::string& name);

}  // namespace diarygen

#endif  // DIARYGEN_SERVER_CONTENT_TYPE_H_
