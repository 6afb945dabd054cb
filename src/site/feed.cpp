#include "site/feed.h"

#include <ctime>
#include <string_view>
#include <utility>

#include "config/settings.h"
#include "config/site_settings.h"
#include "entries/entry_time.h"
#include "platform/codec.h"
#include "platform/local_time.h"
#include "platform/pieced_text.h"
#include "platform/text_file.h"
#include "platform/utf8.h"

namespace diarygen {

namespace {

std::wstring item_reference(const entry& e) {
  return L"<rdf:li rdf:resource=\"" + entry_url(e) + L"\"/>";
}

std::wstring item_element(const entry& e) {
  const std::wstring url = entry_url(e);
  const std::wstring& title = display_title(e);
  const std::wstring description = e.rss.str();
  const std::wstring date = rss_date(e);
  std::wstring item;
  item.reserve(2 * url.size() + title.size() + description.size() + date.size() + 96);
  for (const std::wstring_view part :
       {std::wstring_view(L"<item rdf:about=\""), std::wstring_view(url),
        std::wstring_view(L"\"><title>"), std::wstring_view(title),
        std::wstring_view(L"</title><link>"), std::wstring_view(url),
        std::wstring_view(L"</link><description>"), std::wstring_view(description),
        std::wstring_view(L"</description><dc:date>"), std::wstring_view(date),
        std::wstring_view(L"</dc:date></item>")}) {
    item += part;
  }
  return item;
}

// crlf_line_ends(to_utf8(feed.str())), without the copies.
std::string utf8_file_bytes(const pieced_text& feed) {
  std::string bytes;
  bytes.reserve(feed.size() + feed.size() / 8);
  for (const std::wstring_view piece : feed.views()) {
    if (!append_utf8_text(piece, true, bytes)) break;
  }
  return bytes;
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
  std::wstring template_text;
  read_text_file(L"rss.rdf", template_text, true);
  // The item lists are long; they are put in place as pieces rather than copied into the text.
  pieced_text feed(std::move(template_text));
  feed.replace_placeholder(L"<%rss>", home_addr() + setting(config, L"rss"));
  feed.replace_placeholder(L"<%home_addr>", home_addr());
  feed.replace_placeholder(L"<%site_name>", setting(config, L"site_name"));
  feed.replace_placeholder_by_parts(L"<%rdf_li>", entries.size(),
                                    [&](size_t i) { return item_reference(entries[i]); });
  feed.replace_placeholder_by_parts(L"<%rdf_item>", entries.size(),
                                    [&](size_t i) { return item_element(entries[i]); });
  replace_file_reporting(out + L"/" + setting(config, L"rss"), utf8_file_bytes(feed), false,
                         L"write utf8 ", L"fail to open output file (utf8), ");
}

}  // namespace diarygen
