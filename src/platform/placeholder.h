// Placeholder replacement: every match of a pattern in a text is replaced by a value that is
// read as a Perl-style format string, so "$&", "$$", "\n" and the like in the value are
// interpreted, not copied.
#ifndef DIARYGEN_PLATFORM_PLACEHOLDER_H_
#define DIARYGEN_PLATFORM_PLACEHOLDER_H_

#include <string>

namespace diarygen {

// Replaces every non-overlapping match of placeholder (a Perl-syntax regular expression,
// case-sensitive) in text by value read as a Perl format string. Throws the regular-expression
// library's error for a pattern that is not valid.
void replace_placeholder(std::wstring& text, const std::wstring& placeholder,
                         const std::wstring& value);

}  // namespace diarygen

#endif  // DIARYGEN_PLATFORM_PLACEHOLDER_H_
