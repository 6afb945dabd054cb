#include "platform/placeholder.h"

#include <boost/regex.hpp>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <locale>
#include <unordered_map>

namespace diarygen {

namespace {

// Regular-expression traits on the classic locale whose numbers are plain digit runs. The
// default traits read a number through a stream, which skips white space and takes a sign, so
// the format "$ 5" would insert group 5 and "\x+41" an "A"; here both are copied as they stand,
// and the results do not depend on the global locale.
class placeholder_traits : public boost::cpp_regex_traits<wchar_t> {
 public:
  placeholder_traits() { imbue(std::locale::classic()); }

  int value(wchar_t c, int radix) const {
    int digit = -1;
    if (c >= L'0' && c <= L'9') {
      digit = c - L'0';
    } else if (c >= L'a' && c <= L'f') {
      digit = c - L'a' + 10;
    } else if (c >= L'A' && c <= L'F') {
      digit = c - L'A' + 10;
    }
    return digit < radix ? digit : -1;
  }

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

// Every page applies the same few dozen patterns, so compiled patterns are kept by their text.
// The bound only guards against a caller that passes ever new patterns.
constexpr std::size_t kMaxCachedPatterns = 256;

const placeholder_regex& compiled_pattern(const std::wstring& placeholder) {
  static std::unordered_map<std::wstring, placeholder_regex> cache;
  auto found = cache.find(placeholder);
  if (found != cache.end()) return found->second;
  if (cache.size() >= kMaxCachedPatterns) cache.clear();
  placeholder_regex pattern(placeholder, boost::regex_constants::perl);
  return cache.emplace(placeholder, std::move(pattern)).first->second;
}

}  // namespace

void replace_placeholder(std::wstring& text, const std::wstring& placeholder,
                         const std::wstring& value) {
  text = boost::regex_replace(text, compiled_pattern(placeholder), value);
}

}  // namespace diarygen
