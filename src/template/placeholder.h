// Placeholder replacement: every match of a pattern in a text is replaced by a value that is
// read as a Perl-style format string, so "$&", "$$", "\n" and the like in the value are
// interpreted, not copied.
#ifndef DIARYGEN_TEMPLATE_PLACEHOLDER_H_
#define DIARYGEN_TEMPLATE_PLACEHOLDER_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "text/format_characters.h"

namespace diarygen {

// Replaces every non-overlapping match of placeholder (a Perl-syntax regular expression,
// case-sensitive) in text by value read as a Perl format string, as the regular-expression
// library reads it but for three forms: the digits of "$n" and "${n}" name sub-match n however
// many there are, "$+{" is "$+" and a "{" copied, and "${^N}" is "$^N". Throws the
// regular-expression library's error for a pattern that is not valid.
void replace_placeholder(std::wstring& text, const std::wstring& placeholder,
                         const std::wstring& value);

// The same, always through the regular-expression library: the reference replace_placeholder
// follows. replace_placeholder takes a shorter way when literal_replacement gives the text.
void replace_placeholder_by_pattern(std::wstring& text, const std::wstring& placeholder,
                                    const std::wstring& value);

// True when placeholder, read as a pattern, matches exactly its own text and nothing else:
// it is not empty and made only of letters, digits and "_", "<", ">", "%", "!", "-".
bool is_literal_placeholder(std::wstring_view placeholder);

// The text that replaces every match of placeholder, when it is the same for every match:
// value itself when it holds no "$" and no backslash, else value read as a format, unless it
// takes text from around the match ("$`", "$'", PREMATCH, POSTMATCH). formatted holds the
// text in that case. Null when placeholder is not literal or the text varies by match.
const std::wstring* literal_replacement(const std::wstring& placeholder, const std::wstring& value,
                                        std::wstring& formatted);

// The text that replaces every match of placeholder for the value part(0) + part(1) + ... +
// part(count - 1), handed to take a part at a time so that the parts and their concatenation
// need not be held at once: only parts with "$" or a backslash are read as formats, each on its
// own. That gives the value's text when no form of the format can run from one part into the
// next. False otherwise (or when placeholder is not literal, or the text varies by match); take
// may have been called by then.
bool literal_parts(const std::wstring& placeholder, size_t count,
                   const std::function<std::wstring(size_t)>& part,
                   const std::function<void(const std::wstring&)>& take);

// part read as a format on its own for a match of placeholder (literal): what the part gives
// within a longer value when no form of it runs on into what follows, as literal_parts reads its
// parts. Nothing when a form may run on, or the part may take text from around the match.
std::optional<std::wstring> formatted_part(const std::wstring& placeholder,
                                           const std::wstring& part);

// The position of the first occurrence of placeholder (not empty) in text at or after from;
// npos when there is none.
size_t find_placeholder(std::wstring_view text, std::wstring_view placeholder, size_t from);

}  // namespace diarygen

#endif  // DIARYGEN_TEMPLATE_PLACEHOLDER_H_
