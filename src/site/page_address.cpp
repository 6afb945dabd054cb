#include "site/page_address.h"

#include <algorithm>

#include "text/code_points.h"
#include "text/utf8.h"

namespace diarygen {

namespace {

// What a browser reads as something else in a link: the end of the path ("#", "?"), an escape
// ("%"), the end of the attribute or of the element ('"', "<", ">"), a character reference ("&"),
// or what it strips from a URL or takes for a separator (spaces and control characters).
bool stands_escaped(char32_t c) {
  switch (c) {
    case U' ':
    case U'"':
    case U'#':
    case U'%':
    case U'&':
    case U'<':
    case U'>':
    case U'?':
      return true;
    default:
      return c < 0x20 || (c >= 0x7F && c <= 0x9F);
  }
}

// The code points from_file_name gives the bytes 0x80 to 0xFF of a name that is not UTF-8.
constexpr char32_t kFirstRawByte = 0xDC80;
constexpr char32_t kLastRawByte = 0xDCFF;

void append_escaped_byte(unsigned char byte, std::wstring& out) {
  constexpr wchar_t kHexDigits[] = L"0123456789ABCDEF";
  out += L'%';
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0xF];
}

// Appends address as it stands in the path of a URL to out.
void append_url_path(std::wstring_view address, std::wstring& out) {
  const bool plain = std::none_of(address.begin(), address.end(), [](wchar_t c) {
    const auto code = static_cast<char32_t>(c);
    return stands_escaped(code) || (code >= kFirstRawByte && code <= kLastRawByte);
  });
  if (plain) {
    out += address;
    return;
  }
  out.reserve(out.size() + address.size() + 16);
  size_t i = 0;
  while (i < address.size()) {
    const size_t start = i;
    const char32_t c = next_code_point(address, i);
    if (c >= kFirstRawByte && c <= kLastRawByte) {
      append_escaped_byte(static_cast<unsigned char>(c - 0xDC00), out);
    } else if (stands_escaped(c)) {
      std::string bytes;
      append_utf8(c, bytes);
      for (const char byte : bytes) append_escaped_byte(static_cast<unsigned char>(byte), out);
    } else {
      out.append(address.substr(start, i - start));
    }
  }
}

}  // namespace

void append_page_url(const site_settings& settings, std::wstring_view address, std::wstring& out) {
  out += settings.home_addr;
  append_url_path(address, out);
}

std::wstring page_url(const site_settings& settings, std::wstring_view address) {
  std::wstring url;
  url.reserve(settings.home_addr.size() + address.size());
  append_page_url(settings, address, url);
  return url;
}

std::wstring decimal_text(std::int32_t n) {
  // Widened first so that the lowest value can be negated.
  std::int64_t value = n;
  const bool negative = value < 0;
  if (negative) value = -value;
  wchar_t digits[12];
  wchar_t* start = digits + 12;
  do {
    *--start = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (negative) *--start = L'-';
  return std::wstring(start, digits + 12);
}

std::wstring category_page_path(const category_registry& categories, const std::wstring& name) {
  const std::wstring number = decimal_text(categories.number(name));
  std::wstring address;
  address.reserve(number.size() + 22);
  address += kCategoryFolder;
  address += L"/category";
  address += number;
  address += L".html";
  return address;
}

std::wstring category_url(const run_context& run, const std::wstring& name) {
  return page_url(run.settings, category_page_path(run.categories, name));
}

std::wstring month_page_path(int year, int month) {
  return std::wstring(kMonthFolder) + L"/" + decimal_text(year) + L"." + decimal_text(month) +
         L".html";
}

bool is_archive_page(std::wstring_view address) {
  const auto in_folder = [address](std::wstring_view folder) {
    return address.size() > folder.size() && address.compare(0, folder.size(), folder) == 0 &&
           address[folder.size()] == L'/';
  };
  return in_folder(kCategoryFolder) || in_folder(kMonthFolder);
}

std::wstring month_url(const site_settings& settings, int year, int month) {
  return page_url(settings, month_page_path(year, month));
}

std::wstring entry_url(const site_settings& settings, const entry& e) {
  return page_url(settings, e.entry_path);
}

std::wstring output_path(const std::wstring& out, const std::wstring& address) {
  std::wstring name;
  name.reserve(out.size() + 1 + address.size());
  name += out;
  name += L'/';
  name += address;
  return name;
}

bool stays_below_output(const std::wstring& address) {
  // The folder creation reads backslashes as separators too, so they count as such here.
  const std::wstring_view whole(address);
  size_t start = 0;
  while (true) {
    const size_t stop = whole.find_first_of(L"/\\", start);
    const std::wstring_view component =
        whole.substr(start, stop == std::wstring::npos ? std::wstring::npos : stop - start);
    if (component.empty() || component == L"." || component == L"..") return false;
    if (stop == std::wstring::npos) return true;
    start = stop + 1;
  }
}

}  // namespace diarygen
