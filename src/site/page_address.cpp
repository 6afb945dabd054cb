#include "site/page_address.h"

#include "config/site_settings.h"
#include "entries/category_registry.h"

namespace diarygen {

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

std::wstring category_page_path(const std::wstring& name) {
  const std::wstring number = decimal_text(category_number(name));
  std::wstring address;
  address.reserve(number.size() + 22);
  address += L"category/category";
  address += number;
  address += L".html";
  return address;
}

std::wstring category_url(const std::wstring& name) {
  const std::wstring address = category_page_path(name);
  std::wstring url;
  url.reserve(home_addr().size() + address.size());
  url += home_addr();
  url += address;
  return url;
}

std::wstring month_page_path(int year, int month) {
  return L"month/" + decimal_text(year) + L"." + decimal_text(month) + L".html";
}

std::wstring month_url(int year, int month) { return home_addr() + month_page_path(year, month); }

std::wstring output_path(const std::wstring& out, const std::wstring& address) {
  return out + L"/" + address;
}

bool stays_below_output(const std::wstring& address) {
  // The folder creation reads backslashes as separators too, so they count as such here.
  size_t start = 0;
  while (true) {
    const size_t stop = address.find_first_of(L"/\\", start);
    const std::wstring component =
        address.substr(start, stop == std::wstring::npos ? std::wstring::npos : stop - start);
    if (component.empty() || component == L"." || component == L"..") return false;
    if (stop == std::wstring::npos) return true;
    start = stop + 1;
  }
}

}  // namespace diarygen
