#include "site/page_address.h"

#include "config/site_settings.h"
#include "entries/category_registry.h"

namespace diarygen {

std::wstring decimal_text(std::int32_t n) {
  // Widened first so that the lowest value can be negated.
  std::int64_t value = n;
  const bool negative = value < 0;
  if (negative) value = -value;
  std::wstring digits;
  do {
    digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + value % 10));
    value /= 10;
  } while (value != 0);
  if (negative) digits.insert(digits.begin(), L'-');
  return digits;
}

std::wstring category_page_path(const std::wstring& name) {
  return L"category/category" + decimal_text(category_number(name)) + L".html";
}

std::wstring category_url(const std::wstring& name) {
  return home_addr() + category_page_path(name);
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
