// Page addresses: every page's path below the output folder, which is also its URL below
// home_addr, and the decimal form of the numbers in addresses and lists.
#ifndef DIARYGEN_SITE_PAGE_ADDRESS_H_
#define DIARYGEN_SITE_PAGE_ADDRESS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "config/site_settings.h"
#include "entries/category_registry.h"
#include "entries/entry.h"
#include "site/run_context.h"

namespace diarygen {

// Plain decimal digits, "-" first when negative, no leading zeros, no digit grouping.
std::wstring decimal_text(std::int32_t n);

// The folders below the output folder that the category and month pages are written to.
inline constexpr std::wstring_view kCategoryFolder = L"category";
inline constexpr std::wstring_view kMonthFolder = L"month";

// True when address is that of a page in one of those folders, made from the archive template;
// every other page is made from the entry template.
bool is_archive_page(std::wstring_view address);

// home_addr + address as it stands in the path of a URL: the URL of the page or file at address
// below the output folder, as every link and the feed name it. Each character of address that
// cannot stand in a path as it is ("#", "?", "%", space, '"', "<", ">", "&", control characters)
// is "%" and the two hex digits of each of its UTF-8 bytes, and a byte of a file name that is
// not UTF-8 (see from_file_name) that byte's; every other character is as it is.
std::wstring page_url(const site_settings& settings, std::wstring_view address);
// Appends page_url(settings, address) to out: the links in a page's text are made in place.
void append_page_url(const site_settings& settings, std::wstring_view address, std::wstring& out);

// "category/category" + the category's registry number + ".html", and home_addr before it.
// Both throw run_error for a name that is not registered.
std::wstring category_page_path(const category_registry& categories, const std::wstring& name);
std::wstring category_url(const run_context& run, const std::wstring& name);

// "month/" + year + "." + month + ".html" (month 1 to 12), and home_addr before it.
std::wstring month_page_path(int year, int month);
std::wstring month_url(const site_settings& settings, int year, int month);

// page_url of the entry's path: the URL of its page.
std::wstring entry_url(const site_settings& settings, const entry& e);

// out + "/" + address.
std::wstring output_path(const std::wstring& out, const std::wstring& address);

// True when out + "/" + address names a file below out: the address is relative and none of
// its components ("/" or backslash separated) is empty, "." or "..".
bool stays_below_output(const std::wstring& address);

}  // namespace diarygen

#endif  // DIARYGEN_SITE_PAGE_ADDRESS_H_
