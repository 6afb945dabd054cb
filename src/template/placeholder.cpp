#include "template/placeholder.h"
#include "text/file_name.h"
#include "text/run_error.h"

#include <algorithm>
#include <boost/regex.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <locale>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/ascii_digits.h"
#include "text/plain_paths.h"

namespace diarygen {

namespace {

// Regular-expression traits on the classic locale whose numbers are plain digit runs. The
// default traits read a number through a stream, which skips white space and takes a sign, so
// the format "$ 5" would insert group 5 and "\x+41" an "A"; here both are copied as they stand,
// and the results do not depend on the global locale.
class placeholder_traits : public boost::cpp_regex_traits<wchar_t> {
 public:
  placeholder_traits() { imbue(std::locale::classic()); }

  int value(wchar_t c, int radix) const { return ascii_digit_value(c, radix); }

  // The digits from first on, advancing first past them; -1 when there is none or the number
  // overflows.
  boost::intmax_t toi(const wchar_t*& first, const wchar_t* last, int radix) const {
    if (first == last || value(*first, radix) < 0) return -1;
    const boost::intmax_t limit = std::numeric_limits<boost::intmax_t>::max() / radix;
    boost::intmax_t result = 0;
    for (; first != last && value(*first, radix) >= 0; ++first) {
      if (result > limit) return -1;
      result = result * radix + value(*first, radix);
    }
    return result;
  }
};

using placeholder_regex = boost::basic_regex<wchar_t, placeholder_traits>;

// Every page applies the same few dozen patterns, so compiled patterns are kept by their text,
// for every thread: a compiled pattern is only read once made, and each user holds its own
// share, so that the bound, which only guards against a caller that passes ever new patterns,
// never takes a pattern from a thread that uses it.
constexpr std::size_t kMaxCachedPatterns = 256;

std::shared_ptr<const placeholder_regex> compiled_pattern(const std::wstring& placeholder) {
  static std::mutex guard;
  static std::unordered_map<std::wstring, std::shared_ptr<const placeholder_regex>> cache;
  {
    const std::lock_guard<std::mutex> lock(guard);
    const auto found = cache.find(placeholder);
    if (found != cache.end()) return found->second;
  }
  std::shared_ptr<const placeholder_regex> pattern;
  try {
    pattern = std::make_shared<const placeholder_regex>(placeholder, boost::regex_constants::perl);
  } catch (const boost::regex_error& e) {
    throw run_error(from_file_name(e.what()));
  }
  const std::lock_guard<std::mutex> lock(guard);
  if (cache.size() >= kMaxCachedPatterns) cache.clear();
  return cache.emplace(placeholder, std::move(pattern)).first->second;
}

// True when the number the decimal digits make is above groups, however many digits there are.
bool number_exceeds(std::wstring_view digits, size_t groups) {
  size_t number = 0;
  for (const wchar_t digit : digits) {
    number = number * 10 + static_cast<size_t>(digit - L'0');
    if (number > groups) return true;
  }
  return false;
}

// How many decimal digits text has from from on.
size_t digit_run(std::wstring_view text, size_t from) {
  size_t end = from;
  while (end < text.size() && text[end] >= L'0' && text[end] <= L'9') ++end;
  return end - from;
}

// value rewritten so that the library reads its "$" forms as this program defines them, where
// the library reads three of them otherwise: it takes the number of "$n" and "${n}" as an int,
// so that a long one wraps to another sub-match or is copied; it reads "$+{name}" as a named
// sub-match, where "$+" is the last sub-match and "{name}" is copied; and it copies "${^N}",
// the braced "$^N". A number beyond the pattern's groups becomes the first group it has not,
// "$+{" becomes "$+\{" and "${^N}" becomes "$^N". Backslash forms are stepped over whole as
// far as they can hold a "$": only "\c" takes the character after it, whatever it is.
std::wstring format_for_library(std::wstring_view value, size_t groups) {
  if (value.find(L'$') == std::wstring_view::npos) return std::wstring(value);
  const std::wstring missing_group = L"${" + std::to_wstring(groups + 1) + L"}";
  std::wstring format;
  format.reserve(value.size());
  size_t i = 0;
  while (i < value.size()) {
    if (value[i] == L'\\') {
      const size_t length = value.compare(i, 2, L"\\c") == 0 ? 3 : 2;
      format.append(value.substr(i, length));
      i += length;
      continue;
    }
    if (value[i] != L'$') {
      format += value[i++];
      continue;
    }
    const std::wstring_view rest = value.substr(i + 1);
    const size_t digits = digit_run(value, i + 1);
    const size_t braced_digits = rest.empty() || rest[0] != L'{' ? 0 : digit_run(value, i + 2);
    if (digits > 0 && number_exceeds(rest.substr(0, digits), groups)) {
      format += missing_group;
      i += 1 + digits;
    } else if (braced_digits > 0 && rest.size() > braced_digits + 1 &&
               rest[braced_digits + 1] == L'}' &&
               number_exceeds(rest.substr(1, braced_digits), groups)) {
      format += missing_group;
      i += 3 + braced_digits;
    } else if (rest.substr(0, 2) == L"+{") {
      format += L"$+\\{";
      i += 3;
    } else if (rest.substr(0, 4) == L"{^N}") {
      format += L"$^N";
      i += 5;
    } else {
      // Any other form is read alike; "$$" is kept whole so that its second "$" is not taken
      // for the start of a form.
      const size_t length = !rest.empty() && rest[0] == L'$' ? 2 : 1;
      format.append(value.substr(i, length));
      i += length;
    }
  }
  return format;
}

// True when the format value can take text from around a match: only "$`", "$'" and the
// PREMATCH and POSTMATCH forms do. Everything else a format gives (the match, which is the
// placeholder itself, empty groups, escapes, case changes) is the same for every match.
bool may_use_context(std::wstring_view value) {
  for (size_t dollar = value.find(L'$'); dollar != std::wstring_view::npos;
       dollar = value.find(L'$', dollar + 1)) {
    if (dollar + 1 < value.size() && (value[dollar + 1] == L'`' || value[dollar + 1] == L'\'')) {
      return true;
    }
  }
  return value.find(L"PREMATCH") != std::wstring_view::npos ||
         value.find(L"POSTMATCH") != std::wstring_view::npos;
}

// value read as a format for a match of placeholder, which is its own only match.
std::wstring formatted_once(const std::wstring& placeholder, const std::wstring& value) {
  const std::shared_ptr<const placeholder_regex> compiled = compiled_pattern(placeholder);
  const placeholder_regex& pattern = *compiled;
  boost::match_results<std::wstring::const_iterator> match;
  boost::regex_search(placeholder, match, pattern);
  std::wstring formatted;
  match.format(std::back_inserter(formatted), format_for_library(value, pattern.mark_count()),
               boost::regex_constants::format_default, pattern);
  return formatted;
}

// True when no format form can run on past the last character of part into what follows:
// forms are made of "$", "\\", "+", "{", "^", "_", digits and letters.
bool ends_form_free(std::wstring_view part) {
  const wchar_t last = part.back();
  const bool in_form = last == L'$' || last == L'\\' || last == L'+' || last == L'{' ||
                       last == L'^' || last == L'_' || (last >= L'0' && last <= L'9') ||
                       (last >= L'a' && last <= L'z') || (last >= L'A' && last <= L'Z');
  return !in_form;
}

// True when part may change the letter case of what follows it ("\\l", "\\u", "\\L", "\\U").
bool may_change_case(std::wstring_view part) {
  for (const wchar_t* change : {L"\\l", L"\\u", L"\\L", L"\\U"}) {
    if (part.find(change) != std::wstring_view::npos) return true;
  }
  return false;
}

}  // namespace

bool is_literal_placeholder(std::wstring_view placeholder) {
  if (placeholder.empty()) return false;
  for (const wchar_t c : placeholder) {
    const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
                       (c >= L'0' && c <= L'9') || c == L'_' || c == L'<' || c == L'>' ||
                       c == L'%' || c == L'!' || c == L'-';
    if (!plain) return false;
  }
  return true;
}

namespace {

// True when part replaces a literal placeholder as it is: formatted_part gives part itself.
bool reads_as_it_is(const std::wstring& part, value_reading reading) {
  return reading == value_reading::as_written || !holds_format_characters(part);
}

}  // namespace

std::optional<std::wstring> formatted_part(const std::wstring& placeholder,
                                           const std::wstring& part, bool last,
                                           value_reading reading) {
  if (!is_literal_placeholder(placeholder)) return std::nullopt;
  if (reads_as_it_is(part, reading)) return part;
  if (may_use_context(part)) return std::nullopt;
  // A form ends within its part unless the part ends inside one; and a case change may carry on
  // into the next part.
  if (!last && (may_change_case(part) || !ends_form_free(part))) return std::nullopt;
  return formatted_once(placeholder, part);
}

size_t find_placeholder(std::wstring_view text, std::wstring_view placeholder, size_t from) {
  // Pages are full of "<", so the search looks for the rarer "%" of a placeholder first.
  const size_t anchor = std::min(placeholder.find(L'%'), placeholder.size() - 1);
  const wchar_t anchor_char = placeholder[anchor];
  for (size_t hit = text.find(anchor_char, from + anchor); hit != std::wstring_view::npos;
       hit = text.find(anchor_char, hit + 1)) {
    const size_t start = hit - anchor;
    if (text.compare(start, placeholder.size(), placeholder) == 0) return start;
  }
  return std::wstring_view::npos;
}

void replace_placeholder_by_pattern(std::wstring& text, const std::wstring& placeholder,
                                    const std::wstring& value, value_reading reading) {
  const std::shared_ptr<const placeholder_regex> compiled = compiled_pattern(placeholder);
  const placeholder_regex& pattern = *compiled;
  if (reading == value_reading::as_written) {
    text = boost::regex_replace(text, pattern, value, boost::regex_constants::format_literal);
    return;
  }
  text = boost::regex_replace(text, pattern, format_for_library(value, pattern.mark_count()));
}

void replace_placeholder(std::wstring& text, const std::wstring& placeholder,
                         const std::wstring& value, value_reading reading) {
  // A value that stands as it is, as most do, is not copied first.
  std::optional<std::wstring> formatted;
  const std::wstring* replacement = nullptr;
  if constexpr (!kPlainPaths) {
    if (is_literal_placeholder(placeholder) && reads_as_it_is(value, reading)) {
      replacement = &value;
    } else if ((formatted = formatted_part(placeholder, value, true, reading))) {
      replacement = &*formatted;
    }
  }
  if (replacement == nullptr) {
    replace_placeholder_by_pattern(text, placeholder, value, reading);
    return;
  }
  size_t match = find_placeholder(text, placeholder, 0);
  if (match == std::wstring::npos) return;
  std::wstring result;
  result.reserve(text.size() + replacement->size());
  size_t copied = 0;
  while (match != std::wstring::npos) {
    result.append(text, copied, match - copied);
    result += *replacement;
    copied = match + placeholder.size();
    match = find_placeholder(text, placeholder, copied);
  }
  result.append(text, copied, std::wstring::npos);
  text = std::move(result);
}

}  // namespace diarygen
