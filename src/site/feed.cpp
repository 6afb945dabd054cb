#include "site/feed.h"

#include <ctime>

#include "config/settings.h"
#include "config/site_settings.h"
#include "entries/entry_time.h"
#include "platform/codec.h"
#include "platform/local_time.h"
#include "platform/placeholder.h"
#include "platform/text_file.h"
#include "platform/utf8.h"

namespace diarygen {

namespace {

std::wstring item_reference(const entry& e) {
  return L"<rdf:li rdf:resource=\"" + entry_url(e) + L"\"/>";
}

std::wstring item_element(const entry& e) {
  const std::wstring url = entry_url(e);
  return L"<item rdf:about=\"" + url + L"\">" + L"<title>" + display_title(e) + L"</title>" +
         L"<link>" + url + L"</link>" + L"<description>" + e.rss + L"</description>" +
         L"<dc:date>" + rss_date(e) + L"</dc:date>" + L"</item>";
}

}  // namespace

std::wstring rss_date(const entry& e) {
  std::tm fields{};
  // Dated like the entry's pages show it: a time outside the supported range as the nearest end
  // of the range, and the epoch if the C library cannot convert it at all, so the feed is still
  // written with a date of the same form.
  if (!to_local_fields(supported_entry_time(e.entry_time), fields)) {
    fields = std::tm{};
    fields.tm_year = 70;
    fields.tm_mday = 1;
  }
  return format_time(L"%Y-%m-%dT%H:%M:%S+09:00", fields);
}

void write_utf8_file(const std::wstring& text, const std::wstring& file_name) {
  replace_file_reporting(file_name, crlf_line_ends(to_utf8(text)), false, L"write utf8 ",
                         L"fail to open output file (utf8), ");
}

void write_rss(const std::wstring& out, const entry_list& entries,
               const basic_xml<wchar_t>& config) {
  std::wstring feed;
  read_text_file(L"rss.rdf", feed, true);
  replace_placeholder(feed, L"<%rss>", home_addr() + setting(config, L"rss"));
  replace_placeholder(feed, L"<%home_addr>", home_addr());
  replace_placeholder(feed, L"<%site_name>", setting(config, L"site_name"));
  std::wstring references;
  for (const entry& e : entries) references += item_reference(e);
  replace_placeholder(feed, L"<%rdf_li>", references);
  std::wstring elements;
  for (const entry& e : entries) elements += item_element(e);
  replace_placeholder(feed, L"<%rdf_item>", elements);
  write_utf8_file(feed, out + L"/" + setting(config, L"rss"));
}

}  // namespace diarygen
