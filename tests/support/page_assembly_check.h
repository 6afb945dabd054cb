// The differential check of page assembly, shared by a unit test and a fuzz target: a site made
// of random templates, header fragment, settings and entries is built twice in the current
// folder, once as the program builds it and once plainly, every page as the sequence of
// whole-text replacements through the regular-expression library, each placeholder in turn in
// the order the site code applies them, written by the plain writers. Both builds must print
// the same and leave the same bytes, on a first run and on a second one over its output.
#ifndef DIARYGEN_TESTS_SUPPORT_PAGE_ASSEMBLY_CHECK_H_
#define DIARYGEN_TESTS_SUPPORT_PAGE_ASSEMBLY_CHECK_H_

#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/basic_xml.h"
#include "config/config_file.h"
#include "config/site_settings.h"
#include "entries/category_registry.h"
#include "entries/entry.h"
#include "entries/entry_collection.h"
#include "entries/entry_time.h"
#include "host/console.h"
#include "host/file_replace.h"
#include "host/reporter.h"
#include "host/text_file.h"
#include "site/category_pages.h"
#include "site/entry_fragments.h"
#include "site/entry_pages.h"
#include "site/feed.h"
#include "site/feed_text.h"
#include "site/month_pages.h"
#include "site/new_entries.h"
#include "site/page_address.h"
#include "site/run_context.h"
#include "site/templates.h"
#include "site/write_site.h"
#include "site/written_files.h"
#include "temp_dir.h"
#include "template/placeholder.h"
#include "text/codec.h"
#include "text/file_name.h"
#include "text/run_error.h"
#include "text/text_encoding.h"
#include "text/utf8.h"
#include "text_helpers.h"
#include "xml_reading.h"

namespace diarygen::testing {

// What a site is built from. The templates are the bytes of their files.
struct site_case {
  std::string entry_template;
  std::string archive_template;
  std::string header_template;
  std::string rss_template;
  std::wstring home_addr = L"http://example.org/";
  std::wstring site_name = L"Site";
  std::wstring author = L"Me";
  std::wstring rss = L"index.rdf";
  std::wstring newli_size = L"3";
  std::vector<std::wstring> registered;  // the category items of config.txt
  bool index_auto = true;
  value_reading reading = value_reading::formats;  // <formats>off</formats> for as_written
  entry_list entries;                              // newest first
};

// A number below n (n > 0), drawn from whatever source of randomness the caller has.
using pick_function = std::function<std::size_t(std::size_t)>;

namespace page_assembly {

inline const std::vector<std::wstring>& placeholders() {
  static const std::vector<std::wstring> all = {
      L"<%title>",          L"<%header>",   L"<%entry_body>", L"<%newer_li>",     L"<%older_li>",
      L"<%entry>",          L"<%rss>",      L"<%site_name>",  L"<%home_addr>",    L"<%author>",
      L"<%category_li>",    L"<%month_li>", L"<%new_li>",     L"<%entry_name>",   L"<%entry_time>",
      L"<%entry_category>", L"<%rdf_li>",   L"<%rdf_item>",   L"<!--newer_li-->",
  };
  return all;
}

// "$" and backslash forms of a format, some left open to join what follows: numbers beyond 32
// bits, named and braced forms, escapes and case changes.
inline const std::vector<std::wstring>& formats() {
  static const std::vector<std::wstring> all = {
      L"$&",
      L"$0",
      L"$1",
      L"${1}",
      L"$12",
      L"$ 1",
      L"$2147483648",
      L"$4294967296",
      L"${4294967296}",
      L"$99999999999999999999",
      L"$$",
      L"$`",
      L"$'",
      L"$",
      L"${",
      L"}",
      L"$+",
      L"$+{foo}",
      L"$^N",
      L"${^N}",
      L"${^MATCH}",
      L"$MATCH",
      L"$PREMATCH",
      L"$POSTMATCH",
      L"\\",
      L"\\\\",
      L"\\n",
      L"\\x",
      L"\\x41",
      L"\\x{263A}",
      L"\\0",
      L"\\c",
      L"\\e",
      L"\\U",
      L"\\L",
      L"\\E",
      L"\\u",
      L"\\l",
  };
  return all;
}

// Characters of every kind: ASCII markup, Japanese, ones code page 932 cannot hold, a lone
// surrogate (as a file name's stray byte is read), NUL, line ends, references of XML and HTML and
// ones of neither, CDATA and comment markers, and characters XML does not allow.
inline const std::vector<std::wstring>& characters() {
  static const std::vector<std::wstring> all = {
      L"a",
      L"xyz",
      L"桜",
      L"未分類",
      L"\u20AC",
      L"\u2603",
      L"\U0001F600",
      L"\uFFFD",
      std::wstring(1, wchar_t{0xDC80}),
      std::wstring(1, L'\0'),
      L"\n",
      L"\r",
      L"\r\n",
      L"~",
      L"\u00A5",
      L"\u203E",
      L"\uFF5E",
      L"\u2225",
      L"&",
      L"<",
      L">",
      L"%",
      L"{}",
      L" ",
      L"\t",
      L"<p>",
      L"</p>",
      L"\"",
      L"2009",
      L"\u3000",
      L"&amp;",
      L"&nbsp;",
      L"&#38;",
      L"&#0;",
      L"&nosuch;",
      L"&AMP;",
      L"<![CDATA[",
      L"]]>",
      L"<!--",
      L"\x01",
      L"\x1B",
      L"\uFFFE",
  };
  return all;
}

inline std::wstring repeated(const std::wstring& text, std::size_t times) {
  std::wstring out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Values longer than the chunks long values are kept in, in characters and in bytes.
inline const std::vector<std::wstring>& long_values() {
  static const std::vector<std::wstring> all = {
      std::wstring(70000, L'x'),
      repeated(L"桜<br/>\n", 15000),
      repeated(L"a$&>", 20000),
  };
  return all;
}

// Bytes a template file may hold that are no character code page 932 writes: lone and stray
// bytes, a lead byte at the end, duplicate codes, bare line ends, a NUL (the text ends there).
inline const std::vector<std::string>& odd_bytes() {
  static const std::vector<std::string> all = {
      "\x80", "\xA0", "\xFD", "\x81", "\xED\x40", "\x87\x90", "\n", "\r", std::string(1, '\0'),
  };
  return all;
}

inline const std::wstring& any_of(const std::vector<std::wstring>& texts,
                                  const pick_function& pick) {
  return texts[pick(texts.size())];
}

// A placeholder cut in two, its first part or its second.
inline std::wstring placeholder_part(const pick_function& pick, bool first) {
  const std::wstring& p = any_of(placeholders(), pick);
  const std::size_t cut = 1 + pick(p.size() - 1);
  return first ? p.substr(0, cut) : p.substr(cut);
}

inline std::wstring token(const pick_function& pick) {
  switch (pick(8)) {
    case 0:
    case 1:
      return any_of(placeholders(), pick);
    case 2:
      return placeholder_part(pick, true);
    case 3:
      return placeholder_part(pick, false);
    case 4:
    case 5:
      return any_of(formats(), pick);
    case 6:
      return any_of(characters(), pick);
    default:
      return pick(256) == 0 ? any_of(long_values(), pick) : any_of(characters(), pick);
  }
}

// A text of up to most tokens that may begin with the end of a placeholder and end with the
// start of one, so that a placeholder is completed across the edges of what it is put between.
inline std::wstring random_text(const pick_function& pick, std::size_t most) {
  std::wstring text;
  if (pick(3) == 0) text += placeholder_part(pick, false);
  for (std::size_t n = pick(most + 1); n > 0; --n) text += token(pick);
  if (pick(3) == 0) text += placeholder_part(pick, true);
  return text;
}

// A third of the templates are saved in UTF-8 (some with the byte-order mark), so that their
// pages are UTF-8 pages; the bytes no character writes go into code page 932 ones.
inline std::string random_template(const pick_function& pick) {
  const text_encoding encoding = pick(3) != 0   ? text_encoding::cp932
                                 : pick(4) == 0 ? text_encoding::utf8_with_mark
                                                : text_encoding::utf8;
  std::string bytes(byte_order_mark(encoding));
  if (pick(3) == 0) bytes += text_to_disk(placeholder_part(pick, false), encoding);
  for (std::size_t n = pick(9); n > 0; --n) {
    bytes += pick(8) == 0 && !is_utf8(encoding) ? odd_bytes()[pick(odd_bytes().size())]
                                                : text_to_disk(token(pick), encoding);
  }
  if (pick(3) == 0) bytes += text_to_disk(placeholder_part(pick, true), encoding);
  return bytes;
}

inline std::wstring pick_or_random(const std::vector<std::wstring>& choices,
                                   const pick_function& pick, std::size_t most) {
  return pick(2) == 0 ? any_of(choices, pick) : random_text(pick, most);
}

inline entry random_entry(const pick_function& pick, std::size_t number) {
  // Page addresses come from file names: any character, but they stay below the output folder
  // and differ from each other and from the index page.
  static const std::vector<std::wstring> kPathParts = {
      L"",   L"$&",     L"\\1", L"<%ti", L"tle>", L"%", L"\u2603", std::wstring(1, wchar_t{0xDC80}),
      L"桜", L"\u20AC",
  };
  static const std::vector<std::wstring> kCategories = {
      L"travel", L"food", L"未分類", L"$&", L"c\\1", L"<%entry>", L"",
  };
  // Times on either side of month and year ends, the earliest one and one out of range.
  static const std::int64_t kTimes[] = {1236247200, 1237550400, 1233475200, 1230767999,
                                        1230768000, 1262304000, 0,          -5};
  entry e;
  const bool in_folder = pick(4) == 0;
  e.entry_path = std::wstring(in_folder ? L"d/" : L"") + L"e" + std::to_wstring(number);
  e.entry_path += any_of(kPathParts, pick) + L".html";
  e.entry_name = random_text(pick, 4);
  if (pick(2) == 0) e.title = random_text(pick, 3);
  for (std::size_t n = pick(3); n > 0; --n) add_category(e, pick_or_random(kCategories, pick, 2));
  e.entry_time = kTimes[pick(std::size(kTimes))];
  e.entry_time += static_cast<std::int64_t>(pick(3));
  // A body is put together in parts, as the entry reader does, kept in the encoding of its file.
  if (pick(2) == 0) e.entry_body = encoded_text(text_encoding::utf8);
  for (std::size_t n = pick(4); n > 0; --n) e.entry_body.append(random_text(pick, 4));
  e.rss = compact_text(random_text(pick, 3));
  return e;
}

// Where an edge is made: a template holds the placeholder that inserts a value next to a part
// of a placeholder replaced after it, and the value holds the other part at that edge.
enum class page_kind { entry, archive, feed };
enum class value_field { header, body, title, site_name, home_addr, author, category };

struct edge_place {
  page_kind page;
  const wchar_t* inserting;
  value_field value;
  bool at_start;  // the value's start can hold a part (its end can unless noted)
  bool at_end;
};

inline const std::vector<edge_place>& edge_places() {
  using k = page_kind;
  using v = value_field;
  static const std::vector<edge_place> all = {
      {k::entry, L"<%header>", v::header, true, true},
      {k::entry, L"<%entry_body>", v::body, true, true},
      {k::entry, L"<%title>", v::title, true, true},
      {k::entry, L"<%title>", v::site_name, true, true},  // of the index page
      {k::entry, L"<%rss>", v::home_addr, true, false},
      {k::entry, L"<%site_name>", v::site_name, true, true},
      {k::entry, L"<%home_addr>", v::home_addr, true, true},
      {k::entry, L"<%author>", v::author, true, true},
      {k::archive, L"<%entry>", v::header, true, true},
      {k::archive, L"<%title>", v::category, false, true},
      {k::archive, L"<%rss>", v::home_addr, true, false},
      {k::archive, L"<%site_name>", v::site_name, true, true},
      {k::archive, L"<%home_addr>", v::home_addr, true, true},
      {k::archive, L"<%author>", v::author, true, true},
      {k::feed, L"<%rss>", v::home_addr, true, false},
      {k::feed, L"<%home_addr>", v::home_addr, true, true},
      {k::feed, L"<%site_name>", v::site_name, true, true},
  };
  return all;
}

// The placeholders of a kind of page in the order they are replaced.
inline std::vector<std::wstring> steps_of(page_kind page) {
  const std::vector<std::wstring> common = {L"<%rss>",    L"<%site_name>",   L"<%home_addr>",
                                            L"<%author>", L"<%category_li>", L"<%month_li>",
                                            L"<%new_li>"};
  std::vector<std::wstring> steps = page == page_kind::feed ? std::vector<std::wstring>{} : common;
  const std::vector<std::wstring> own =
      page == page_kind::entry
          ? std::vector<std::wstring>{L"<%header>", L"<%entry_body>", L"<%newer_li>",
                                      L"<%older_li>", L"<%title>"}
      : page == page_kind::archive
          ? std::vector<std::wstring>{L"<%title>", L"<%newer_li>", L"<%older_li>", L"<%entry>"}
          : std::vector<std::wstring>{L"<%rss>", L"<%home_addr>", L"<%site_name>", L"<%rdf_li>",
                                      L"<%rdf_item>"};
  steps.insert(steps.end(), own.begin(), own.end());
  return steps;
}

inline void add_at(std::wstring& text, const std::wstring& part, bool at_end) {
  text = at_end ? text + part : part + text;
}

inline void add_at(std::string& bytes, const std::wstring& part, bool at_end) {
  bytes = at_end ? bytes + text_to_disk(part) : text_to_disk(part) + bytes;
}

inline void add_at(encoded_text& text, const std::wstring& part, bool at_end) {
  encoded_text joined(text.encoding());
  if (!at_end) joined.append(part);
  joined.append(text);
  if (at_end) joined.append(part);
  text = std::move(joined);
}

// Makes an edge at one of the places, with the part of a placeholder that a later step of the
// page replaces (any of its placeholders when the inserting step is its last).
inline void make_edge(site_case& c, const pick_function& pick) {
  const edge_place& place = edge_places()[pick(edge_places().size())];
  const bool at_end = place.at_start && place.at_end ? pick(2) == 0 : place.at_end;
  const std::vector<std::wstring> steps = steps_of(place.page);
  auto later = std::find(steps.begin(), steps.end(), place.inserting) + 1;
  if (later == steps.end()) later = steps.begin();
  const std::wstring& completed = *(later + static_cast<std::ptrdiff_t>(pick(steps.end() - later)));
  const std::size_t cut = 1 + pick(completed.size() - 1);
  const std::wstring first = completed.substr(0, cut);
  const std::wstring second = completed.substr(cut);
  const std::wstring& in_value = at_end ? first : second;
  switch (place.value) {
    case value_field::header:
      add_at(c.header_template, in_value, at_end);
      break;
    case value_field::body:
      for (entry& e : c.entries) add_at(e.entry_body, in_value, at_end);
      break;
    case value_field::title:
      for (entry& e : c.entries) add_at(e.title, in_value, at_end);
      break;
    case value_field::site_name:
      add_at(c.site_name, in_value, at_end);
      break;
    case value_field::home_addr:
      add_at(c.home_addr, in_value, at_end);
      break;
    case value_field::author:
      add_at(c.author, in_value, at_end);
      break;
    case value_field::category:
      for (entry& e : c.entries) add_category(e, L"c" + in_value);
      break;
  }
  std::string& page_template = place.page == page_kind::entry     ? c.entry_template
                               : place.page == page_kind::archive ? c.archive_template
                                                                  : c.rss_template;
  const std::wstring inserting = place.inserting;
  add_at(page_template, at_end ? inserting + second : first + inserting, pick(2) == 0);
}

}  // namespace page_assembly

inline site_case random_site_case(const pick_function& pick) {
  using namespace page_assembly;
  site_case c;
  c.entry_template = random_template(pick);
  c.archive_template = random_template(pick);
  c.header_template = random_template(pick);
  c.rss_template = random_template(pick);
  c.home_addr =
      pick_or_random({L"http://example.org/", L"http://d.example/$&/", L"h\\1/", L""}, pick, 2);
  c.site_name = random_text(pick, 3);
  c.author = random_text(pick, 2);
  static const std::vector<std::wstring> kFeedNames = {L"index.rdf", L"$&.rdf", L"r\\1.rdf",
                                                       L"<%title>.rdf"};
  c.rss = any_of(kFeedNames, pick);
  c.newli_size = any_of({L"3", L"0", L"1", L" +2", L"x", L"99999999999"}, pick);
  for (std::size_t n = pick(3); n > 0; --n) c.registered.push_back(random_text(pick, 1));
  c.index_auto = pick(4) != 0;
  c.reading = pick(4) == 0 ? value_reading::as_written : value_reading::formats;
  // Up to three entries: enough for one with a newer and an older neighbour, two in one month and
  // one in another, and a new-entries list cut short, and few pages for each input to build.
  const std::size_t count = pick(4);
  for (std::size_t i = 0; i < count; ++i) c.entries.push_back(random_entry(pick, i));
  std::stable_sort(c.entries.begin(), c.entries.end(),
                   [](const entry& a, const entry& b) { return a.entry_time > b.entry_time; });
  for (std::size_t n = 1 + pick(2); n > 0; --n) make_edge(c, pick);
  return c;
}

namespace page_assembly {

inline config_file config_of(const site_case& c) {
  basic_xml config(L"config");
  auto add = [&config](const wchar_t* name, const std::wstring& text) {
    basic_xml child(name);
    child.set_text(text);
    config.add_child(std::move(child));
  };
  add(L"home_addr", c.home_addr);
  add(L"site_name", c.site_name);
  add(L"author", c.author);
  add(L"rss", c.rss);
  add(L"newli_size", c.newli_size);
  basic_xml categories(L"category");
  for (const std::wstring& name : c.registered) {
    basic_xml item(L"item");
    item.set_text(name);
    categories.add_child(std::move(item));
  }
  config.add_child(std::move(categories));
  return config_file(std::move(config));
}

// The settings and the category registry as the driver leaves them before it writes pages.
inline void set_up_run(run_context& run, const site_case& c, const config_file& config) {
  run.settings.home_addr = c.home_addr;
  run.settings.site_name = c.site_name;
  run.settings.reading = c.reading;
  run.categories.load(config);
  run.categories.count_entries(c.entries, run.threads);
}

inline std::wstring out_folder() {
  return from_file_name(std::filesystem::current_path().string()) + L"/out";
}

// The pages, as the driver writes them.
inline void fast_run(run_context& run, const site_case& c) {
  const config_file config = config_of(c);
  set_up_run(run, c, config);
  site_layout layout{L"", out_folder(), c.home_addr};
  write_site(run, config, c.entries, c.index_auto, layout);
}

inline std::wstring replaced(value_reading reading, std::wstring text,
                             const std::wstring& placeholder, const std::wstring& value) {
  replace_placeholder_by_pattern(text, placeholder, value, reading);
  return text;
}

inline std::wstring plain_header(const run_context& run, const entry& e,
                                 const std::wstring& header_template) {
  std::wstring header = replaced(run.settings.reading, header_template, L"<%entry_name>",
                                 entry_link(run.settings, e));
  header = replaced(run.settings.reading, header, L"<%entry_time>", entry_time_text(e));
  return replaced(run.settings.reading, header, L"<%entry_category>", category_links(run, e));
}

// An archive page: the template with its title and neighbour items, and the headers of entries.
inline std::wstring plain_archive(const run_context& run, const std::wstring& archive_template,
                                  const std::wstring& title, const std::wstring& newer,
                                  const std::wstring& older, const std::vector<const entry*>& shown,
                                  const std::wstring& header_template) {
  std::wstring page = replaced(run.settings.reading, archive_template, L"<%title>", title);
  page = replaced(run.settings.reading, page, L"<%newer_li>", newer);
  page = replaced(run.settings.reading, page, L"<%older_li>", older);
  std::wstring headers;
  for (const entry* e : shown) headers += plain_header(run, *e, header_template);
  return replaced(run.settings.reading, page, L"<%entry>", headers);
}

inline std::wstring plain_feed(run_context& run, const site_case& c, const config_file& config) {
  std::wstring feed = read_template(run, L"rss.rdf").value_or(page_template(L"")).text;
  const value_reading reading = run.settings.reading;
  const auto address = [reading](const std::wstring& text) {
    return feed_text(text, feed_place::address, reading);
  };
  const auto text = [reading](const std::wstring& text) {
    return feed_text(text, feed_place::text, reading);
  };
  feed =
      replaced(reading, feed, L"<%rss>", address(page_url(run.settings, config.setting(L"rss"))));
  feed = replaced(reading, feed, L"<%home_addr>", address(run.settings.home_addr));
  feed = replaced(reading, feed, L"<%site_name>", text(config.setting(L"site_name")));
  std::wstring references;
  std::wstring items;
  for (const entry& e : c.entries) {
    const std::wstring url = address(entry_url(run.settings, e));
    references += L"<rdf:li rdf:resource=\"" + url + L"\"/>";
    items += L"<item rdf:about=\"" + url + L"\"><title>" + text(display_title(e)) +
             L"</title><link>" + url + L"</link><description>" + text(e.rss.str()) +
             L"</description><dc:date>" + rss_date(e) + L"</dc:date></item>";
  }
  feed = replaced(reading, feed, L"<%rdf_li>", references);
  return replaced(reading, feed, L"<%rdf_item>", items);
}

// The pages, each a whole text replaced placeholder by placeholder, written by the plain
// writers in the driver's order.
inline void plain_run(run_context& run, const site_case& c) {
  const config_file config = config_of(c);
  set_up_run(run, c, config);
  const site_settings& settings = run.settings;
  const std::wstring out = out_folder();
  // The pages of a template that cannot be read are not written; the random sites have all.
  const page_template entry_file = *read_template(run, L"entry.html");
  const page_template archive_file = *read_template(run, L"archive.html");
  const std::wstring header_template = read_template(run, L"header.html")->text;
  std::wstring entry_template = entry_file.text;
  std::wstring archive_template = archive_file.text;
  const std::pair<const wchar_t*, std::wstring> common[] = {
      {L"<%rss>", page_url(settings, config.setting(L"rss"))},
      {L"<%site_name>", settings.site_name},
      {L"<%home_addr>", settings.home_addr},
      {L"<%author>", config.setting(L"author")},
      {L"<%category_li>", category_list(run)},
      {L"<%month_li>", month_list(settings, c.entries)},
      {L"<%new_li>",
       new_entries_list(settings, c.entries, newli_count(config.setting(L"newli_size")))},
  };
  // The plain writers: a text compared with the file, and the feed replaced whatever it holds.
  auto write_text = [&run](const std::wstring& text, const std::wstring& file_name,
                           text_encoding encoding) {
    run.report.text_written(file_name,
                            write_text_file(run.files, text, file_name, false, encoding));
  };
  for (const auto& [placeholder, value] : common) {
    entry_template = replaced(run.settings.reading, entry_template, placeholder, value);
    archive_template = replaced(run.settings.reading, archive_template, placeholder, value);
  }

  const std::wstring feed_name = out + L"/" + config.setting(L"rss");
  run.report.utf8_written(
      feed_name,
      replace_file(feed_name, crlf_line_ends(to_utf8(plain_feed(run, c, config))), false));

  for (const category_info& category : run.categories.by_number()) {
    if (category.entry_count == 0) continue;
    std::vector<const entry*> shown;
    for (const entry& e : c.entries) {
      if (entry_in_category(e, category.name)) shown.push_back(&e);
    }
    write_text(plain_archive(run, archive_template, L"カテゴリー " + category.name,
                             L"<!--newer_li-->", L"<!--older_li-->", shown, header_template),
               output_path(out, category_page_path(run.categories, category.name)),
               archive_file.encoding);
  }

  for (std::size_t start = 0; start < c.entries.size();) {
    int year = 0;
    int month = 0;
    entry_year_month(c.entries[start], year, month);
    std::vector<const entry*> shown;
    for (; start < c.entries.size(); ++start) {
      int y = 0;
      int m = 0;
      entry_year_month(c.entries[start], y, m);
      if (y != year || m != month) break;
      shown.push_back(&c.entries[start]);
    }
    write_text(plain_archive(run, archive_template,
                             decimal_text(year) + L"年" + decimal_text(month) + L"月　アーカイブ",
                             L"", L"", shown, header_template),
               output_path(out, month_page_path(year, month)), archive_file.encoding);
  }

  for (std::size_t i = 0; i < c.entries.size(); ++i) {
    const entry& e = c.entries[i];
    const entry* newer = i == 0 ? nullptr : &c.entries[i - 1];
    const entry* older = i + 1 < c.entries.size() ? &c.entries[i + 1] : nullptr;
    const std::wstring file_name = output_path(out, e.entry_path);
    std::filesystem::create_directories(
        std::filesystem::path(to_file_name(file_name)).parent_path());
    std::wstring page = replaced(run.settings.reading, entry_template, L"<%header>",
                                 plain_header(run, e, header_template));
    page = replaced(run.settings.reading, page, L"<%entry_body>", e.entry_body.str());
    page = replaced(run.settings.reading, page, L"<%newer_li>", newer_item(settings, newer));
    page = replaced(run.settings.reading, page, L"<%older_li>", older_item(settings, older));
    if (c.index_auto && newer == nullptr) {
      write_text(replaced(run.settings.reading, page, L"<%title>", settings.site_name),
                 output_path(out, L"index.html"), entry_file.encoding);
    }
    write_text(replaced(run.settings.reading, page, L"<%title>", display_title(e)), file_name,
               entry_file.encoding);
  }
}

// The files below the output folder. Its folders are left out: the program reads a page address
// by its own rules (a backslash separates folders too), the plain run by the file system's. So
// is the list of the files written, which is no page, and which only the program keeps.
inline file_tree pages_below_output() {
  file_tree pages = tree_below("out");
  pages.erase(to_file_name(kWrittenFilesName));
  for (auto it = pages.begin(); it != pages.end();) {
    it = it->first.back() == '/' ? pages.erase(it) : std::next(it);
  }
  return pages;
}

// What two runs of a build into an empty output folder print and leave there.
struct outcome {
  std::string first_console;
  std::string second_console;
  file_tree pages;  // by path below the output folder
};

}  // namespace page_assembly

// The current folder as the site every check builds in, with what stays the same from one site
// to the next made once: out/ with its category/ and month/ folders, the console, and the
// memory file its output is captured in. Many sites are checked in one folder (a fuzz target
// checks one per input), so a site costs only its own files.
class assembly_folder {
 public:
  assembly_folder() : capture_(::memfd_create("console", 0)) {
    if (capture_ < 0) throw std::runtime_error("cannot make the console's capture file");
    std::filesystem::create_directories("out/category");
    std::filesystem::create_directories("out/month");
  }
  ~assembly_folder() { ::close(capture_); }
  assembly_folder(const assembly_folder&) = delete;
  assembly_folder& operator=(const assembly_folder&) = delete;

  // Writes the four templates of c, each only when its bytes differ from the file's.
  void write_templates(const site_case& c) {
    write_template(0, "entry.html", c.entry_template);
    write_template(1, "archive.html", c.archive_template);
    write_template(2, "header.html", c.header_template);
    write_template(3, "rss.rdf", c.rss_template);
  }

  // What two runs of build print and leave, from an output folder emptied but for out/category/
  // and out/month/.
  page_assembly::outcome outcome_of(const std::function<void(run_context&)>& build) {
    empty_output();
    page_assembly::outcome o;
    o.first_console = console_of(build);
    o.second_console = console_of(build);
    o.pages = page_assembly::pages_below_output();
    return o;
  }

 private:
  void write_template(std::size_t index, const char* name, const std::string& bytes) {
    if (written_[index] == bytes) return;
    write_bytes(name, bytes);
    written_[index] = bytes;
  }

  static void empty_output() {
    for (const auto& item : std::filesystem::directory_iterator("out")) {
      const std::string name = item.path().filename().string();
      if (name == "category" || name == "month") {
        for (const auto& page : std::filesystem::directory_iterator(item.path())) {
          std::filesystem::remove_all(page.path());
        }
      } else {
        std::filesystem::remove_all(item.path());
      }
    }
  }

  // What build printed, the end of the run by an error included as the driver prints it.
  std::string console_of(const std::function<void(run_context&)>& build) {
    std::fflush(stdout);
    if (::ftruncate(capture_, 0) != 0 || ::lseek(capture_, 0, SEEK_SET) != 0) {
      throw std::runtime_error("cannot empty the console's capture file");
    }
    const int saved = ::dup(1);
    ::dup2(capture_, 1);
    reporter report(terminal_);
    run_context run(report);
    try {
      build(run);
    } catch (const run_error& error) {
      report.run_ended(error);
    } catch (const std::exception& e) {
      report.run_ended(run_error(from_file_name(e.what())));
    }
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    std::string printed;
    char buffer[4096];
    for (ssize_t n;
         (n = ::pread(capture_, buffer, sizeof buffer, static_cast<off_t>(printed.size()))) > 0;) {
      printed.append(buffer, static_cast<std::size_t>(n));
    }
    return printed;
  }

  const int capture_;
  console terminal_;  // the runs' messages go to standard output, their waits read standard input
  std::optional<std::string> written_[4];  // what each template file holds, once written
};

namespace page_assembly {

inline std::string quoted(const std::string& bytes, std::size_t at) {
  const std::size_t from = at > 40 ? at - 40 : 0;
  std::ostringstream out;
  out << "at byte " << at << ": \"";
  for (const char c : bytes.substr(from, 80)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      out << c;
    } else {
      static const char kHex[] = "0123456789abcdef";
      out << "\\x" << kHex[byte >> 4] << kHex[byte & 15];
    }
  }
  out << "\"";
  return out.str();
}

inline std::optional<std::string> difference(const std::string& what, const std::string& fast,
                                             const std::string& plain) {
  if (fast == plain) return std::nullopt;
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(fast.begin(), fast.begin() + std::min(fast.size(), plain.size()), plain.begin())
          .first -
      fast.begin());
  return what + " differs " + quoted(fast, at) + " (fast) and " + quoted(plain, at) + " (plain)";
}

// How the fast build of a site differs from the plain one, if it does.
inline std::optional<std::string> builds_difference(const outcome& fast, const outcome& plain) {
  if (auto d = difference("the first run's console", fast.first_console, plain.first_console)) {
    return d;
  }
  if (auto d = difference("the second run's console", fast.second_console, plain.second_console)) {
    return d;
  }
  for (const auto& [name, bytes] : plain.pages) {
    const auto found = fast.pages.find(name);
    if (found == fast.pages.end()) return "out/" + name + " is missing";
    if (auto d = difference("out/" + name, found->second, bytes)) return d;
  }
  for (const auto& page : fast.pages) {
    if (plain.pages.count(page.first) == 0) return "out/" + page.first + " should not be there";
  }
  return std::nullopt;
}

}  // namespace page_assembly

// Builds the site of c in folder both ways; how the fast build differs from the plain one, if it
// does.
inline std::optional<std::string> page_assembly_difference(assembly_folder& folder,
                                                           const site_case& c) {
  using namespace page_assembly;
  folder.write_templates(c);
  const outcome fast = folder.outcome_of([&c](run_context& run) { fast_run(run, c); });
  const outcome plain = folder.outcome_of([&c](run_context& run) { plain_run(run, c); });
  return builds_difference(fast, plain);
}

namespace page_assembly {

// What the reader of a feed shows for a text without "&" that the feed carries: the characters
// XML does not allow as U+FFFD, and the line ends as XML reads them once each LF was written as
// CR LF (CR LF and a lone CR both read as LF).
inline std::string read_as_typed(const std::wstring& typed) {
  std::wstring shown;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const auto c = static_cast<char32_t>(typed[i]);
    if (c == U'\r' && i + 1 < typed.size() && typed[i + 1] == L'\n') {
      shown += L"\n\n";  // written CR CR LF
      ++i;
    } else if (c == U'\r') {
      shown += L'\n';
    } else if ((c < 0x20 && c != U'\t' && c != U'\n') || (c >= 0xD800 && c <= 0xDFFF) ||
               c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF) {
      shown += L'\xFFFD';
    } else {
      shown += typed[i];
    }
  }
  return to_utf8(shown);
}

inline void drop_format_characters(std::wstring& text) {
  text.erase(
      std::remove_if(text.begin(), text.end(), [](wchar_t c) { return c == L'$' || c == L'\\'; }),
      text.end());
}

}  // namespace page_assembly

// The feed of the site of c with a template that is a well-formed RSS 1.0 document, as the
// program writes it: whatever the entries and settings hold, libxml2 reads it without an error
// or a warning, as a channel and one item for each entry whose texts hold no element, and each
// title without "&" reads as typed. When values are read as formats, the writer's "$" and
// backslash sequences can write any markup, so the texts go without "$" and backslash then.
// What is wrong with it, if anything.
inline std::optional<std::string> feed_reading_fault(assembly_folder& folder, site_case c) {
  using namespace page_assembly;
  if (c.reading == value_reading::formats) {
    for (std::wstring* text : {&c.home_addr, &c.site_name, &c.rss}) drop_format_characters(*text);
    for (entry& e : c.entries) {
      drop_format_characters(e.entry_path);
      drop_format_characters(e.entry_name);
      drop_format_characters(e.title);
      std::wstring description = e.rss.str();
      drop_format_characters(description);
      e.rss = compact_text(description);
    }
  }
  c.rss_template = text_to_disk(rss10_template());
  folder.write_templates(c);
  const outcome built = folder.outcome_of([&c](run_context& run) {
    const config_file config = config_of(c);
    set_up_run(run, c, config);
    write_rss(run, out_folder(), c.entries, config);
  });
  const auto written = built.pages.find(to_file_name(c.rss));
  if (written == built.pages.end()) return "no feed out/" + to_file_name(c.rss);
  const std::string& feed = written->second;
  const xml_reading reading = read_xml(feed);
  if (!reading.errors.empty()) return "feed not read: " + reading.errors.front() + "\n" + feed;
  static const std::vector<std::string> kFeedElements = {
      "rdf:RDF", "channel", "title",  "link", "description",
      "items",   "rdf:Seq", "rdf:li", "item", "dc:date"};
  for (const xml_reading::element& e : reading.elements) {
    if (std::find(kFeedElements.begin(), kFeedElements.end(), e.name) == kFeedElements.end()) {
      return "feed holds an element " + e.name + " of a text\n" + feed;
    }
  }
  const std::vector<std::string> titles = reading.texts_of("title");
  if (titles.size() != c.entries.size() + 1 ||
      reading.texts_of("item").size() != titles.size() - 1 ||
      reading.texts_of("rdf:li").size() != titles.size() - 1) {
    return "feed has " + std::to_string(reading.texts_of("item").size()) + " items for " +
           std::to_string(c.entries.size()) + " entries\n" + feed;
  }
  for (std::size_t i = 0; i < c.entries.size(); ++i) {
    const std::wstring title = display_title(c.entries[i]);
    if (title.find(L'&') == std::wstring::npos && titles[i + 1] != read_as_typed(title)) {
      return "title " + std::to_string(i) + " reads as \"" + titles[i + 1] + "\"\n" + feed;
    }
  }
  return std::nullopt;
}

}  // namespace diarygen::testing

#endif  // DIARYGEN_TESTS_SUPPORT_PAGE_ASSEMBLY_CHECK_H_
