// What the server changes in a page it sends, and only there: the site's home_addr becomes the
// local address, and HTML pages get the script that reloads them after a rebuild. Files on disk
// stay what a plain run writes.
#ifndef DIARYGEN_SERVER_SERVED_PAGE_H_
#define DIARYGEN_SERVER_SERVED_PAGE_H_

#include <string>
#include <string_view>

#include "text/text_encoding.h"

namespace diarygen {

enum class page_encoding { cp932, utf8 };

// How a page's bytes were written, its template having written pages in written_in: UTF-8 when
// the bytes read as UTF-8 by the rule files are read by (a byte-order mark, or valid UTF-8
// holding a character of three or four bytes), or when the template writes UTF-8 and the bytes
// are valid UTF-8; code page 932 otherwise (half-width katakana can look like two-byte UTF-8).
page_encoding encoding_of_page(std::string_view bytes, text_encoding written_in);

// The charset label of a page in that encoding: "utf-8", or "Shift_JIS", the registered name
// under which browsers read code page 932 (its extensions included).
const char* charset_label(page_encoding encoding);

// text with every from replaced by to, where from begins at a character boundary of encoding
// (in code page 932 an ASCII byte can be the second byte of a two-byte character).
std::string replace_at_characters(std::string_view text, std::string_view from, std::string_view to,
                                  page_encoding encoding);

// The page with script inserted before its last "</body>" (in any case), or at its end.
std::string with_script(std::string_view page, std::string_view script);

// text as a JavaScript string literal in single quotes, in ASCII alone, so that it reads the same
// in a page of either encoding and cannot end the script element: quotes, backslashes, "<",
// ">", "&", control and non-ASCII characters (UTF-8; any other byte as the character of its
// number) written as \u escapes.
std::string javascript_string(std::string_view text);

// The script each HTML page gets: it listens to the server's events at events_path and, when a
// rebuild has finished, reloads the page, or goes to home_path when the page is gone; while the
// last rebuild failed it shows its error over the page.
std::string reload_script(const std::string& events_path, const std::string& home_path);

}  // namespace diarygen

#endif  // DIARYGEN_SERVER_SERVED_PAGE_H_
