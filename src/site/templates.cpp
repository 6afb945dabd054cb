#include "site/templates.h"

#include <limits>
#include <optional>

#include "config/white_space.h"
#include "host/text_file.h"
#include "site/category_pages.h"
#include "site/month_pages.h"
#include "site/new_entries.h"
#include "site/page_address.h"
#include "template/placeholder.h"

namespace diarygen {

namespace {

void fill_common(templates& t, const std::wstring& placeholder, const std::wstring& value) {
  if (t.entry) replace_placeholder(t.entry->text, placeholder, value);
  if (t.archive) replace_placeholder(t.archive->text, placeholder, value);
}

// The encoding a template's pages are written in: that of its file, but for a file of ASCII
// alone, which reads the same in both, the one it declares when it declares UTF-8.
text_encoding page_encoding(const file_text& file) {
  if (file.encoding != text_encoding::cp932) return file.encoding;
  std::wstring lower;
  lower.reserve(file.text.size());
  for (const wchar_t c : file.text) {
    if (c >= 0x80) return text_encoding::cp932;
    lower += c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
  }
  return lower.find(L"charset=\"utf-8\"") != std::wstring::npos ||
                 lower.find(L"charset=utf-8") != std::wstring::npos
             ? text_encoding::utf8
             : text_encoding::cp932;
}

}  // namespace

const std::vector<std::wstring>& archive_placeholders() {
  static const std::vector<std::wstring> placeholders = {L"<%title>", L"<%newer_li>",
                                                         L"<%older_li>", L"<%entry>"};
  return placeholders;
}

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

std::optional<page_template> read_template(reporter& report, const std::wstring& file_name) {
  file_text file;
  const status read = read_text_file(file_name, file);
  if (!read.ok()) {
    report.read_failed(file_name, read);
    return std::nullopt;
  }
  if (file.bad_line) report.undecodable(file_name, *file.bad_line);
  const text_encoding encoding = page_encoding(file);
  return page_template(std::move(file.text), encoding);
}

templates prepare_templates(run_context& run, const config_file& config,
                            const entry_list& entries) {
  templates t;
  t.entry = read_template(run.report, L"entry.html");
  t.archive = read_template(run.report, L"archive.html");
  t.header = read_template(run.report, L"header.html");
  const site_settings& settings = run.settings;
  fill_common(t, L"<%rss>", page_url(settings, config.setting(L"rss")));
  fill_common(t, L"<%site_name>", settings.site_name);
  fill_common(t, L"<%home_addr>", settings.home_addr);
  fill_common(t, L"<%author>", config.setting(L"author"));
  fill_common(t, L"<%category_li>", category_list(run));
  fill_common(t, L"<%month_li>", month_list(settings, entries));
  fill_common(t, L"<%new_li>",
              new_entries_list(settings, entries, newli_count(config.setting(L"newli_size"))));
  return t;
}

}  // namespace diarygen
