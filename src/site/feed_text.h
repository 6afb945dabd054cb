// The texts the feed carries (its settings, each entry's address, title and description) made
// into well-formed XML that a feed reader shows as the writer typed them. The feed is XML, and a
// reader drops a whole feed that is not well formed; pages are HTML and take entry texts as
// markup, the feed takes them as text.
#ifndef DIARYGEN_SITE_FEED_TEXT_H_
#define DIARYGEN_SITE_FEED_TEXT_H_

#include <string>
#include <string_view>

#include "text/format_characters.h"

namespace diarygen {

// Where a text goes: into the text of an element, or an address, which the feed's markup also
// puts between the double quotes of an attribute.
enum class feed_place { text, address };

// text as the feed puts it in its markup, to be read then as reading says, as every value is:
// - "<" becomes "&lt;", ">" "&gt;", and in an address '"' "&quot;";
// - a reference XML reads stays as it is: "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", and
//   "&#" + decimal digits + ";" or "&#x" + hexadecimal digits + ";" of a character XML allows;
// - a named reference of HTML ("&nbsp;", "&eacute;"), which a feed declares none of, becomes the
//   character it stands for, that character escaped in turn ("&AMP;" gives "&amp;");
// - every other "&" becomes "&amp;", but for the "&" of the format "$&" when values are read as
//   formats (which leave "$$" and a backslash + "$" one "$");
// - a character XML does not allow (a control character but tab, line feed and carriage return,
//   U+FFFE, U+FFFF, a surrogate not in a pair, NUL) becomes U+FFFD, as a byte that decodes to no
//   character does.
// Text that is well-formed XML without named references of HTML comes out unchanged.
std::wstring feed_text(std::wstring_view text, feed_place place, value_reading reading);

}  // namespace diarygen

#endif  // DIARYGEN_SITE_FEED_TEXT_H_
