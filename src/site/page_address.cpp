#include "site/page_address.h"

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
  const std::wstring address = category_page_path(run.categories, name);
  std::wstring url;
  url.reserve(run.settings.home_addr.size() + address.size());
  url += run.settings.home_addr;
  url += address;
  return url;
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
  return settings.home_addr + month_page_path(year, month);
}

std::wstring entry_url(const site_settings& settings, const entry& e) {
  return settings.home_addr + e.entry_path;
}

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
