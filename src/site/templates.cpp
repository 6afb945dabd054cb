/*
 * Reads the three templates and fills the values shared by the pages of a run into the entry and
 * archive texts, leaving the header text as read. Each file passes through read_template, which
 * also settles the encoding of its pages; an unreadable one stays empty and the later fills pass
 * over it.
 */
#include "site/templates.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "config/white_space.h"
#include "host/text_file.h"
#include "site/category_pages.h"
#include "site/declared_charset.h"
#include "site/month_pages.h"
#include "site/new_entries.h"
#include "site/page_address.h"
#include "template/placeholder.h"

namespace diarygen {

namespace {

// Works on the template text in place, so each call sees what the calls before it inserted.
void fill_common(templates& t, const std::wstring& placeholder, const std::wstring& value,
                 value_reading reading) {
  if (t.entry) replace_placeholder(t.entry->text, placeholder, value, reading);
  if (t.archive) replace_placeholder(t.archive->text, placeholder, value, reading);
}

// The encoding a template's pages are written in: that of its file, but for a file of ASCII
// alone, which reads the same in both, the one it declares as a browser reads the declaration,
// when it declares UTF-8 or Shift_JIS.
text_encoding page_encoding(const file_text& file, std::string_view bytes) {
  // The high bit marks a byte outside ASCII; one such byte is enough to keep the file's own
  // encoding. An empty file counts as ASCII.
  const bool ascii =
      std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
  if (!ascii) return file.encoding;
  return declared_charset(bytes).value_or(file.encoding);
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
    // Tests before multiplying, so the count cannot wrap. With 429496729 so far, a digit 5 gives
    // exactly 4294967295, while a 6 exceeds the limit of 428 million odd and sticks at the
    // maximum, where further digits leave it.
    count = count > (kMost - digit) / 10 ? kMost : count * 10 + digit;
  }
  return count;
}

std::optional<page_template> read_template(run_context& run, const std::wstring& file_name) {
  file_text file;
  file_bytes bytes;
  const status read = read_text_file(file_name, run.settings.encoding, file, &bytes);
  if (!read.ok()) {
    run.report.read_failed(file_name, read);
    return std::nullopt;
  }
  // Only reported: the template is still returned and its pages are made.
  if (file.bad_line) run.report.undecodable(file_name, *file.bad_line);
  const text_encoding encoding = page_encoding(file, bytes);
  return page_template(std::move(file.text), encoding);
}

templates prepare_templates(run_context& run, const config_file& config,
                            const entry_list& entries) {
  templates t;
  t.entry = read_template(run, L"entry.html");
  t.archive = read_template(run, L"archive.html");
  t.header = read_template(run, L"header.html");
  const site_settings& settings = run.settings;
  // The order shows in the result: a site name holding "<%author>" has it filled by the later
  // call, but an author holding "<%site_name>" keeps it as typed.
  fill_common(t, L"<%rss>", page_url(settings, config.setting(L"rss")), settings.reading);
  fill_common(t, L"<%site_name>", settings.site_name, settings.reading);
  fill_common(t, L"<%home_addr>", settings.home_addr, settings.reading);
  fill_common(t, L"<%author>", config.setting(L"author"), settings.reading);
  fill_common(t, L"<%category_li>", category_list(run), settings.reading);
  fill_common(t, L"<%month_li>", month_list(settings, entries), settings.reading);
  fill_common(t, L"<%new_li>",
              new_entries_list(settings, entries, newli_count(config.setting(L"newli_size"))),
              settings.reading);
  return t;
}

}  // namespace diarygen
