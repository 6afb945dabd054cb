#include "site/templates.h"

#include <limits>

#include "config/settings.h"
#include "config/site_settings.h"
#include "config/white_space.h"
#include "host/text_file.h"
#include "site/category_pages.h"
#include "site/month_pages.h"
#include "site/new_entries.h"
#include "template/placeholder.h"

namespace diarygen {

namespace {

void fill_common(templates& t, const std::wstring& placeholder, const std::wstring& value) {
  replace_placeholder(t.entry, placeholder, value);
  replace_placeholder(t.archive, placeholder, value);
}

}  // namespace

std::uint32_t newli_count(const std::wstring& text) {
  constexpr std::uint32_t kMost = std::numeric_limits<std::uint32_t>::max();
  size_t i = 0;
  while (i < text.size() && is_white_space(text[i])) ++i;
  if (i < text.size() && text[i] == L'+') ++i;
  std::uint32_t count = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    const auto digit = static_cast<std::uint32_t>(text[i] - L'0');
    count = count > (kMost - digit) / 10 ? kMost : count * 10 + digit;
  }
  return count;
}

templates prepare_templates(const basic_xml& config, const entry_list& entries) {
  templates t;
  read_text_file(L"entry.html", t.entry, true);
  read_text_file(L"archive.html", t.archive, true);
  read_text_file(L"header.html", t.header, true);
  fill_common(t, L"<%rss>", home_addr() + setting(config, L"rss"));
  fill_common(t, L"<%site_name>", site_name());
  fill_common(t, L"<%home_addr>", home_addr());
  fill_common(t, L"<%author>", setting(config, L"author"));
  fill_common(t, L"<%category_li>", category_list());
  fill_common(t, L"<%month_li>", month_list(entries));
  fill_common(t, L"<%new_li>",
              new_entries_list(entries, newli_count(setting(config, L"newli_size"))));
  return t;
}

}  // namespace diarygen
