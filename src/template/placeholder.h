// Placeholder replacement: every match of a pattern in a text is replaced by a value that is
// read as a Perl-style format string, so "$&", "$$", "\n" and the like in the value are
// interpreted, not copied.
#ifndef DIARYGEN_TEMPLATE_PLACEHOLDER_H_
#define DIARYGEN_TEMPLATE_PLACEHOLDER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/format_characters.h"

namespace diarygen {

// Replaces every non-overlapping match of placeholder (a Perl-syntax regular expression,
// case-sensitive) in text by value read as a Perl format string, as the regular-expression
// library reads it but for three forms: the digits of "$n" and "${n}" name sub-match n however
// many there are, "$+{" is "$+" and a "{" copied, and "${^N}" is "$^N"; with
// value_reading::as_written, by value exactly as it is. Throws run_error with the
// regular-expression library's text for a pattern that is not valid.
void replace_placeholder(std::wstring& text, const std::wstring& placeholder,
                         const std::wstring& value, value_reading reading = value_reading::formats);

// The same, always through the regular-expression library: the plain way that
// replace_placeholder, which takes a shorter way when formatted_part gives the text, follows.
void replace_placeholder_by_pattern(std::wstring& text, const std::wstring& placeholder,
                                    const std::wstring& value,
                                    value_reading reading = value_reading::formats);

// True when placeholder, read as a pattern, matches exactly its own text and nothing else:
// it is not empty and made only of letters, digits and "_", "<", ">", "%", "!", "-".
bool is_literal_placeholder(std::wstring_view placeholder);

// The text that part of a value, read as a format for a match of placeholder, gives within the
// value, read on its own: the part itself when it holds no "$" and no backslash, or when it is
// read as_written. last says that nothing of the value follows the part. Nothing when
// placeholder is not literal, when the text varies by match (the part takes text from around
// it: "$`", "$'", PREMATCH, POSTMATCH), or when a form of the format may run on from the part
// into what follows it.
std::optional<std::wstring> formatted_part(const std::wstring& placeholder,
                                           const std::wstring& part, bool last,
                                           value_reading reading = value_reading::formats);

// The position of the first occurrence of placeholder (not empty) in text at or after from;
// npos when there is none.
size_t find_placeholder(std::wstring_view text, std::wstring_view placeholder, size_t from);

}  // namespace diarygen

#endif  // DIARYGEN_TEMPLATE_PLACEHOLDER_H_
