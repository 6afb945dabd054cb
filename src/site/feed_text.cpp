#include "site/feed_text.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "text/ascii_digits.h"
#include "text/code_points.h"

namespace diarygen {

namespace {

struct html_entity {
  std::string_view name;  // without "&" and ";"
  char32_t first;
  char32_t second;  // 0 when the name stands for one character
};

// Sorted by name.
constexpr html_entity kHtmlEntities[] = {
#include "html_entities.inc"
};

const html_entity* find_html_entity(std::wstring_view name) {
  // The names are ASCII letters and digits, which name holds alone (read_reference checks).
  std::string ascii(name.size(), '\0');
  std::transform(name.begin(), name.end(), ascii.begin(),
                 [](wchar_t c) { return static_cast<char>(c); });
  const auto* found = std::lower_bound(
      std::begin(kHtmlEntities), std::end(kHtmlEntities), ascii,
      [](const html_entity& entity, const std::string& key) { return entity.name < key; });
  return found != std::end(kHtmlEntities) && found->name == ascii ? found : nullptr;
}

bool is_xml_char(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool is_ascii_alnum(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

void append_escaped(char32_t c, feed_place place, std::wstring& out) {
  if (c == U'<') {
    out += L"&lt;";
  } else if (c == U'>') {
    out += L"&gt;";
  } else if (c == U'&') {
    out += L"&amp;";
  } else if (c == U'"' && place == feed_place::address) {
    out += L"&quot;";
  } else if (!is_xml_char(c)) {
    out += L'\xFFFD';
  } else {
    append_code_point(c, out);
  }
}

// The length of the character reference "&#...;" at text[at], when it is one of a character XML
// allows; 0 otherwise.
size_t numeric_reference_length(std::wstring_view text, size_t at) {
  size_t i = at + 2;
  const int radix = i < text.size() && text[i] == L'x' ? 16 : 10;
  if (radix == 16) ++i;
  const size_t digits_from = i;
  char32_t code = 0;
  for (; i < text.size() && ascii_digit_value(text[i], radix) >= 0; ++i) {
    // Past the last code point the number only has to stay there.
    code = std::min<char32_t>(code * radix + ascii_digit_value(text[i], radix), 0x110000);
  }
  if (i == digits_from || i >= text.size() || text[i] != L';' || !is_xml_char(code)) return 0;
  return i + 1 - at;
}

// Appends what the "&" at text[at] begins and gives the length of what it took.
size_t append_reference(std::wstring_view text, size_t at, feed_place place, std::wstring& out) {
  if (at + 1 < text.size() && text[at + 1] == L'#') {
    const size_t length = numeric_reference_length(text, at);
    if (length == 0) {
      out += L"&amp;";
      return 1;
    }
    out.append(text.substr(at, length));
    return length;
  }
  size_t end = at + 1;
  while (end < text.size() && is_ascii_alnum(text[end])) ++end;
  if (end == at + 1 || end >= text.size() || text[end] != L';') {
    out += L"&amp;";
    return 1;
  }
  const std::wstring_view name = text.substr(at + 1, end - at - 1);
  const size_t length = end + 1 - at;
  for (const wchar_t* declared : {L"amp", L"lt", L"gt", L"quot", L"apos"}) {
    if (name == declared) {
      out.append(text.substr(at, length));
      return length;
    }
  }
  const html_entity* entity = find_html_entity(name);
  if (entity == nullptr) {
    out += L"&amp;";
    return 1;
  }
  append_escaped(entity->first, place, out);
  if (entity->second != 0) append_escaped(entity->second, place, out);
  return length;
}

}  // namespace

std::wstring feed_text(std::wstring_view text, feed_place place, value_reading reading) {
  const bool formats = reading == value_reading::formats;
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const wchar_t c = text[i];
    if (c == L'&') {
      i += append_reference(text, i, place, out);
    } else if (!formats) {
      append_escaped(next_code_point(text, i), place, out);
    } else if (c == L'$' && i + 1 < text.size() && (text[i + 1] == L'$' || text[i + 1] == L'&')) {
      // "$$" is one "$" when the value is read as a format, and the "&" of "$&" stands for the
      // placeholder's match, not for itself.
      out.append(text.substr(i, 2));
      i += 2;
    } else if (c == L'\\' && i + 1 < text.size() && (text[i + 1] == L'$' || text[i + 1] == L'\\')) {
      // A "$" or a backslash after a backslash stands for itself and begins no form.
      out.append(text.substr(i, 2));
      i += 2;
    } else {
      append_escaped(next_code_point(text, i), place, out);
    }
  }
  return out;
}

}  // namespace diarygen
