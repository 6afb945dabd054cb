// The character encoding an HTML template declares, read as a browser reads a page's
// declaration: the HTML standard's prescan of the first 1024 bytes for a <meta charset> or a
// <meta http-equiv="Content-Type" content="...; charset=...">, in any spelling its rules allow.
#ifndef DIARYGEN_SITE_DECLARED_CHARSET_H_
#define DIARYGEN_SITE_DECLARED_CHARSET_H_

#include <optional>
#include <string_view>

#include "text/text_encoding.h"

namespace diarygen {

// The encoding of the two diarygen writes that the first 1024 of bytes declare, as a browser
// finds it: UTF-8 for the labels of UTF-8 (and of UTF-16, which a declaration cannot mean and
// browsers then read as UTF-8), code page 932 for those of Shift_JIS (windows-31j, ms932...);
// none when they declare no encoding or another one.
std::optional<text_encoding> declared_charset(std::string_view bytes);

}  // namespace diarygen

#endif  // DIARYGEN_SITE_DECLARED_CHARSET_H_
