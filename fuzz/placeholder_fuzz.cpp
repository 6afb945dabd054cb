// Placeholder replacement with a fixed placeholder and an arbitrary text and value. A text
// without the placeholder stays as it is; a value without "$" and backslash is inserted as it
// stands; any value with its "$" and backslashes doubled is inserted literally; and the result
// is the regular-expression library's own.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "template/placeholder.h"

namespace diarygen::fuzzing {
namespace {

// Placeholders of the page templates and the feed.
const wchar_t* const kPlaceholders[] = {
    L"<%entry_body>", L"<%title>",     L"<%header>",       L"<%newer_li>", L"<%rdf_li>",
    L"<%entry_name>", L"<%home_addr>", L"<!--newer_li-->", L"<%entry>",    L"<%new_li>",
};

std::wstring replaced_literally(const std::wstring& text, const std::wstring& placeholder,
                                const std::wstring& value) {
  std::wstring out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(placeholder, from)) != std::wstring::npos;) {
    out.append(text, from, at - from);
    out += value;
    from = at + placeholder.size();
  }
  out.append(text, from, std::wstring::npos);
  return out;
}

// value as a Perl format string that produces value itself.
std::wstring format_of(const std::wstring& value) {
  std::wstring format;
  for (const wchar_t c : value) {
    if (c == L'$' || c == L'\\') format += c;
    format += c;
  }
  return format;
}

// Every U+0001 of the text stands for the placeholder, so that most inputs hold it.
std::wstring with_placeholders(const std::wstring& text, const std::wstring& placeholder) {
  std::wstring out;
  for (const wchar_t c : text) {
    if (c == L'\x01') {
      out += placeholder;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace
}  // namespace diarygen::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace diarygen;
  using namespace diarygen::fuzzing;
  FuzzedDataProvider input(data, size);
  const std::wstring placeholder = kPlaceholders[input.ConsumeIntegralInRange<std::size_t>(
      0, sizeof kPlaceholders / sizeof kPlaceholders[0] - 1)];
  const std::wstring value = wide_text(input.ConsumeRandomLengthString(4096));
  const std::wstring text =
      with_placeholders(wide_text(input.ConsumeRemainingBytesAsString()), placeholder);

  std::wstring result = text;
  replace_placeholder(result, placeholder, value);
  if (text.find(placeholder) == std::wstring::npos) FUZZ_REQUIRE(result == text);
  const std::wstring literal = replaced_literally(text, placeholder, value);
  if (value.find_first_of(L"$\\") == std::wstring::npos) FUZZ_REQUIRE(result == literal);

  std::wstring by_pattern = text;
  replace_placeholder_by_pattern(by_pattern, placeholder, value);
  FUZZ_REQUIRE(result == by_pattern);

  std::wstring escaped = text;
  replace_placeholder(escaped, placeholder, format_of(value));
  FUZZ_REQUIRE(escaped == literal);
  return 0;
}
