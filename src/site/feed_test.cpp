/*
 * Checks the feed writer and its date format from end to end: a template is laid in the current
 * folder, write_rss fills it, and the bytes of the written feed are compared or parsed again as
 * XML. The fixture builds on site_test, which supplies dir, run and report; a test that needs
 * other settings changes them on run before the call. Escaping is judged in the finished feed, so
 * what feed_text gives and the placeholder replacement after it are tested together. The date
 * tests set the time zone first and build the entry afterwards.
 */
#include "site/feed.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

#include "file_size_limit.h"
#include "site/feed_text.h"
#include "site/page_address.h"
#include "site_test_support.h"
#include "template/placeholder.h"
#include "text/codec.h"
#include "text/utf8.h"
#include "text_helpers.h"
#include "xml_reading.h"

namespace diarygen {
namespace {

using testing::crlf_line_ends;
using testing::disk_bytes;
using testing::file_exists;
using testing::kWaitedOnEmptyInput;
using testing::local_seconds;
using testing::make_entry;
using testing::read_bytes;
using testing::site_test;
using testing::write_bytes;

// Builds the configuration as a root element "config" with one child per setting: the setting's
// name is the element's name, its value the element's text.
config_file config_of(const std::wstring& rss, const std::wstring& site) {
  basic_xml config(L"config");
  for (const auto& [key, value] : {std::pair{L"rss", rss}, std::pair{L"site_name", site}}) {
    basic_xml child(key);
    child.set_text(value);
    config.add_child(std::move(child));
  }
  return config_file(std::move(config));
}

// Holds the five placeholders once each, in the order write_rss fills them. Its line ends are
// plain line feeds here, while the expected feed has CR LF.
const std::wstring kTemplate =
    L"<rdf about=\"<%rss>\">\n<link><%home_addr></link><title><%site_name></title>\n"
    L"<seq><%rdf_li></seq>\n<%rdf_item>\n</rdf>\n";

class Feed : public site_test {
 protected:
  void SetUp() override {
    site_test::SetUp();
    // write_rss looks for "rss.rdf" in the current folder, so the test has to stand in dir, where
    // the templates are written.
    enter_dir();
    // A file in "out" makes the output folder exist; write_rss creates no missing folder, as
    // MissingFolderIsReportedAndNothingThrown shows.
    write_bytes(dir.file("out/.keep"), "");
  }
  std::wstring feed_out() const { return dir.wfile("out"); }
  // Matches feed_out() + "/" + the setting "rss.xml". A test with another rss setting has to build
  // its own path.
  std::string feed_file() const { return dir.file("out/rss.xml"); }
};

TEST_F(Feed, FillsTheTemplateAndWritesUtf8WithCrLf) {
  write_bytes(dir.file("rss.rdf"), disk_bytes(kTemplate));
  // The last argument is the entry's title. It is empty here, so the feed falls back to the name;
  // the older entry has both, and there the title wins over "A".
  entry newer = make_entry(L"2008/b.html", L"名前", local_seconds(2008, 1, 2, 3, 4, 5), {}, L"");
  newer.rss = L"説明";
  entry older = make_entry(L"a.html", L"A", local_seconds(2007, 12, 31, 23, 0, 0), {}, L"x & <y>");
  older.rss = L"d";
  EXPECT_EQ(testing::captured([&] {
              write_rss(run, feed_out(), {newer, older}, config_of(L"rss.xml", L"日記"));
            }),
            "write utf8 " + feed_file() + "\n");
  // Items and references both keep the order of the list passed in. The Japanese texts are spelled
  // as UTF-8 bytes, three for each character, so the comparison also pins the encoding.
  EXPECT_EQ(
      read_bytes(feed_file()),
      "<rdf about=\"http://d.example/rss.xml\">\r\n"
      "<link>http://d.example/</link><title>\xe6\x97\xa5\xe8\xa8\x98</title>\r\n"
      "<seq><rdf:li rdf:resource=\"http://d.example/2008/b.html\"/>"
      "<rdf:li rdf:resource=\"http://d.example/a.html\"/></seq>\r\n"
      "<item rdf:about=\"http://d.example/2008/b.html\"><title>\xe5\x90\x8d\xe5\x89\x8d</title>"
      "<link>http://d.example/2008/b.html</link><description>\xe8\xaa\xac\xe6\x98\x8e"
      "</description><dc:date>2008-01-02T03:04:05+00:00</dc:date></item>"
      "<item rdf:about=\"http://d.example/a.html\"><title>x &amp; &lt;y&gt;</title>"
      "<link>http://d.example/a.html</link><description>d</description>"
      "<dc:date>2007-12-31T23:00:00+00:00</dc:date></item>\r\n"
      "</rdf>\r\n");
}

// The offset is that of the entry's own local time, daylight saving included, so every date is
// the moment the entry was written.
TEST_F(Feed, DateHasTheOffsetOfItsLocalTime) {
  struct date_case {
    const char* zone;
    int month;
    const wchar_t* date;
  };
  // A POSIX zone string counts hours west of UTC, the reverse of the sign in the feed: "JST-9"
  // gives +09:00 and "EST5EDT" gives -05:00. The rule M3.2.0,M11.1.0 runs daylight saving from
  // March to November, so January and July differ. Lord Howe has its summer in January and shifts
  // by only half an hour, +11:00 against +10:30.
  const date_case cases[] = {
      {"UTC", 1, L"2008-01-02T03:04:05+00:00"},
      {"JST-9", 1, L"2008-01-02T03:04:05+09:00"},
      {"Asia/Tokyo", 7, L"2008-07-02T03:04:05+09:00"},
      {"EST5EDT,M3.2.0,M11.1.0", 1, L"2008-01-02T03:04:05-05:00"},
      {"EST5EDT,M3.2.0,M11.1.0", 7, L"2008-07-02T03:04:05-04:00"},
      {"Europe/London", 1, L"2008-01-02T03:04:05+00:00"},
      {"Europe/London", 7, L"2008-07-02T03:04:05+01:00"},
      {"America/St_Johns", 1, L"2008-01-02T03:04:05-03:30"},
      {"Asia/Kathmandu", 7, L"2008-07-02T03:04:05+05:45"},
      {"Australia/Lord_Howe", 1, L"2008-01-02T03:04:05+11:00"},
      {"Australia/Lord_Howe", 7, L"2008-07-02T03:04:05+10:30"},
      {"NZST-12", 1, L"2008-01-02T03:04:05+12:00"},
      {"Pacific/Kiritimati", 1, L"2008-01-02T03:04:05+14:00"},
      // An offset with seconds: cut to minutes, the local time moved by the rest.
      {"LMT0:44:30", 1, L"2008-01-02T03:04:35-00:44"},
      {"LMT-0:20:15", 1, L"2008-01-02T03:03:50+00:20"},
  };
  for (const date_case& c : cases) {
    // The zone must be set before local_seconds runs, because the same clock time is a different
    // moment in each zone.
    testing::set_time_zone(c.zone);
    const entry e = make_entry(L"a.html", L"A", local_seconds(2008, c.month, 2, 3, 4, 5));
    // For "LMT0:44:30" the local 03:04:05 is 03:48:35 in UTC. The offset is written as -00:44, and
    // 03:48:35 less 44 minutes is 03:04:35, so the printed date still names the exact moment. For
    // "LMT-0:20:15" UTC is 02:43:50, and 20 minutes more give 03:03:50.
    EXPECT_EQ(rss_date(e), c.date) << c.zone;
  }
}

TEST_F(Feed, DateOfTheSameMomentShowsItInEveryZone) {
  constexpr std::int64_t kMoment = 1215000000;  // 2008-07-02T12:00:00Z
  const std::pair<const char*, const wchar_t*> cases[] = {
      {"UTC", L"2008-07-02T12:00:00+00:00"},
      {"Asia/Tokyo", L"2008-07-02T21:00:00+09:00"},
      {"America/New_York", L"2008-07-02T08:00:00-04:00"},
      {"America/Los_Angeles", L"2008-07-02T05:00:00-07:00"},
  };
  for (const auto& [zone, date] : cases) {
    testing::set_time_zone(zone);
    // The moment is a constant and does not move with the zone, unlike one from local_seconds;
    // only its display changes. Noon UTC is 12 + 9 = 21:00 in Tokyo and 12 - 4 = 08:00 in New York
    // in July.
    EXPECT_EQ(rss_date(make_entry(L"a.html", L"A", kMoment)), date) << zone;
  }
}

TEST_F(Feed, NoEntriesLeaveTheListsEmpty) {
  // The brackets stay in the output, so "[][]" proves that each placeholder was replaced by
  // nothing rather than left standing.
  write_bytes(dir.file("rss.rdf"), disk_bytes(L"[<%rdf_li>][<%rdf_item>]"));
  testing::captured([&] { write_rss(run, feed_out(), {}, config_of(L"rss.xml", L"S")); });
  EXPECT_EQ(read_bytes(feed_file()), "[][]");
}

TEST_F(Feed, FormatCharactersInATitleAreInterpreted) {
  write_bytes(dir.file("rss.rdf"), disk_bytes(L"<%rdf_item>"));
  // feed_text leaves "$&" alone, and the replacement then writes the match itself, which is the
  // placeholder. The inserted "<%rdf_item>" is not filled a second time, so it remains in the
  // title.
  const entry e = make_entry(L"a.html", L"A", local_seconds(2008, 1, 2), {}, L"a$&b");
  testing::captured([&] { write_rss(run, feed_out(), {e}, config_of(L"rss.xml", L"S")); });
  EXPECT_EQ(read_bytes(feed_file()),
            "<item rdf:about=\"http://d.example/a.html\"><title>a<%rdf_item>b</title>"
            "<link>http://d.example/a.html</link><description></description>"
            "<dc:date>2008-01-02T12:00:00+00:00</dc:date></item>");
}

// The feed is what the five replacements give when made one after another on the whole text,
// each value's texts as the feed carries them and the value read as one format, then written in
// UTF-8 up to the first NUL with CR LF line ends.
TEST_F(Feed, ItemsAreWhatReplacingInTheWholeTextGives) {
  struct item_case {
    const char* name;
    std::wstring title;
    std::wstring description;
    std::wstring entry_path = L"a.html";
  };
  // The texts with a NUL are built with an explicit length, since a plain literal would end at the
  // NUL. feed_text turns that NUL into U+FFFD, so the feed is not cut short there.
  const item_case cases[] = {
      {"plain", L"名前", L"説明\n二行目"},
      {"title with the match", L"a$&b", L"d"},
      {"description with a group and an escape", L"t", L"x$1y\\n\\\\z"},
      {"description taking text from around the match", L"t", L"[$`|$']"},
      {"case change running on", L"t", L"\\Uabc"},
      {"unfinished form at the end", L"t", L"cost $"},
      {"NUL in the title", std::wstring(L"a\0b", 3), L"d"},
      {"NUL in the description", L"t", std::wstring(L"d\0e", 3)},
      {"lone surrogate and a character beyond the BMP", L"t", L"\xD800|\x1F600|\xFFFF"},
      {"placeholder in the title", L"<%rdf_item>", L"d"},
      {"placeholder in the address", L"t", L"d", L"<%rdf_item>.html"},
      {"line feed in the title", L"a\nb", L"d"},
      {"markup and references", L"<b>Bold</b> & more &amp; &nbsp;", L"5 < 6 & 7 > 3 &#38;"},
      {"control characters", L"a\x01b\x1B", std::wstring(L"\x7F\x08\xFFFE", 3)},
      {"the match after an escaped character", L"&$&<", L"$$&\\$&"},
      {"quote in the address", L"t", L"d", L"a\"b&c.html"},
  };
  // The item placeholder stands on both sides of the reference list, so a form that takes the text
  // before or after the match has different surroundings at each place.
  const std::wstring feed_template = L"<%rdf_item>|<%rdf_li>\n<%rdf_item>\n";
  write_bytes(dir.file("rss.rdf"), disk_bytes(feed_template));
  for (const item_case& c : cases) {
    // The entry under test stands between two plain ones. A form that runs on past its own text,
    // such as "\U" or a "$" at the very end, would show its effect in the markup and the entry
    // that follow.
    std::vector<entry> entries = {
        make_entry(L"2008/b.html", L"B", local_seconds(2008, 1, 2), {}, L"plain"),
        make_entry(c.entry_path, L"A", local_seconds(2007, 5, 6), {}, c.title),
        make_entry(L"c.html", L"C", local_seconds(2006, 7, 8), {}, L"last")};
    entries[0].rss = L"first";
    entries[1].rss = c.description;
    std::wstring items;
    std::wstring references;
    for (const entry& e : entries) {
      // Read as formats, "$&" passes through feed_text unescaped for the replacement below to
      // interpret. Read as written, its "&" would already have become "&amp;".
      const value_reading formats = value_reading::formats;
      const std::wstring url = feed_text(entry_url(run.settings, e), feed_place::address, formats);
      references += L"<rdf:li rdf:resource=\"" + url + L"\"/>";
      items += L"<item rdf:about=\"" + url + L"\"><title>" +
               feed_text(display_title(e), feed_place::text, formats) + L"</title><link>" + url +
               L"</link><description>" + feed_text(e.rss.str(), feed_place::text, formats) +
               L"</description><dc:date>" + rss_date(e) + L"</dc:date></item>";
    }
    std::wstring expected = feed_template;
    // The references go in before the items, as in write_rss, because the second replacement works
    // on the text the first one left.
    replace_placeholder_by_pattern(expected, L"<%rdf_li>", references);
    replace_placeholder_by_pattern(expected, L"<%rdf_item>", items);
    testing::captured([&] { write_rss(run, feed_out(), entries, config_of(L"rss.xml", L"S")); });
    EXPECT_EQ(read_bytes(feed_file()), crlf_line_ends(to_utf8(expected))) << c.name;
  }
}

// A placeholder typed into a site name is text, shown as typed; one that a format writes is
// still filled by a later step.
TEST_F(Feed, SiteNameHoldingALaterPlaceholderShowsItAndAFormatOfItReceivesItsValue) {
  write_bytes(dir.file("rss.rdf"), disk_bytes(L"<%site_name>"));
  const entry e = make_entry(L"a.html", L"A", local_seconds(2008, 1, 2));
  // feed_text escapes the angle brackets of the typed name, so the later step for "<%rdf_li>"
  // finds nothing to fill.
  testing::captured([&] { write_rss(run, feed_out(), {e}, config_of(L"rss.xml", L"<%rdf_li>")); });
  EXPECT_EQ(read_bytes(feed_file()), "&lt;%rdf_li&gt;");
  // Here the name holds no angle brackets when feed_text sees it. The replacement turns "\x3c" and
  // "\x3e" into "<" and ">", and since the references are filled after the site name, the
  // placeholder that appears is filled too.
  testing::captured(
      [&] { write_rss(run, feed_out(), {e}, config_of(L"rss.xml", L"\\x3c%rdf_li\\x3e")); });
  EXPECT_EQ(read_bytes(feed_file()), "<rdf:li rdf:resource=\"http://d.example/a.html\"/>");
}

// Texts of every kind a writer types, in titles, descriptions, the site name and the address,
// give a feed that libxml2 reads without an error, each text read as the writer typed it: what
// is no reference as itself, a reference of XML or HTML as its character, and a character XML
// does not allow as U+FFFD.
TEST_F(Feed, EveryTextReadsAsTypedInAWellFormedFeed) {
  struct text_case {
    const wchar_t* typed;
    const char* written;  // in the feed's bytes
    const char* read;     // as the parser gives it
  };
  // 1114112 is 0x110000, one past the last code point, so that reference is escaped as text.
  // "&#X41;" fails because only a small "x" starts hexadecimal, and "&#65" because it has no ";".
  // The literals with control characters are split because a hexadecimal escape takes in every
  // hexadecimal digit after it: "\x01" directly followed by "b" would be the single character
  // 0x1B.
  const text_case cases[] = {
      {L"Ken & I went to the park at 5 < 6.", "Ken &amp; I went to the park at 5 &lt; 6.",
       "Ken & I went to the park at 5 < 6."},
      {L"<b>Bold</b> & more", "&lt;b&gt;Bold&lt;/b&gt; &amp; more", "<b>Bold</b> & more"},
      {L"AT&T &amp; R&D;", "AT&amp;T &amp; R&amp;D;", "AT&T & R&D;"},
      {L"&lt;&gt;&quot;&apos;&amp;", "&lt;&gt;&quot;&apos;&amp;", "<>\"'&"},
      {L"&#38;&#x26;&#x1F600;&#12354;", "&#38;&#x26;&#x1F600;&#12354;",
       "&&\xf0\x9f\x98\x80\xe3\x81\x82"},
      {L"&#0;&#1;&#xD800;&#xFFFE;&#1114112;&#X41;&#;&#x;&#65",
       "&amp;#0;&amp;#1;&amp;#xD800;&amp;#xFFFE;&amp;#1114112;&amp;#X41;&amp;#;&amp;#x;&amp;#65",
       "&#0;&#1;&#xD800;&#xFFFE;&#1114112;&#X41;&#;&#x;&#65"},
      {L"caf&eacute;&nbsp;&hellip; &AMP; &LT;&bogus; &amp",
       "caf\xc3\xa9\xc2\xa0\xe2\x80\xa6 &amp; &lt;&amp;bogus; &amp;amp",
       "caf\xc3\xa9\xc2\xa0\xe2\x80\xa6 & <&bogus; &amp"},
      {L"<![CDATA[ x ]]> ]]>", "&lt;![CDATA[ x ]]&gt; ]]&gt;", "<![CDATA[ x ]]> ]]>"},
      {L"<!-- c --><?pi?>", "&lt;!-- c --&gt;&lt;?pi?&gt;", "<!-- c --><?pi?>"},
      {L"a\x01"
       L"b\x0B"
       L"c\x1F"
       L"d\te\x7F",
       "a\xef\xbf\xbd"
       "b\xef\xbf\xbd"
       "c\xef\xbf\xbd"
       "d\te\x7f",
       "a\xef\xbf\xbd"
       "b\xef\xbf\xbd"
       "c\xef\xbf\xbd"
       "d\te\x7f"},
      {L"\xFFFE\xFFFF\xFFFD", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd",
       "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {L"say \"hi\" 'there'", "say \"hi\" 'there'", "say \"hi\" 'there'"},
      {L"<%title> <%rdf_item>", "&lt;%title&gt; &lt;%rdf_item&gt;", "<%title> <%rdf_item>"},
      {L"$$5 & \\& \\<", "$5 &amp; &amp; &lt;", "$5 & & <"},
  };
  write_bytes(dir.file("rss.rdf"), disk_bytes(testing::rss10_template()));
  for (const text_case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.typed)));
    entry e = make_entry(L"a.html", L"A", local_seconds(2008, 1, 2), {}, c.typed);
    e.rss = c.typed;
    // The same text serves as title, description and site name. In the last case feed_text keeps
    // "$$" and turns "\&" into "\&amp;"; the replacement then drops the doubled "$" and the
    // backslash, leaving "$5 &amp; &amp; &lt;".
    testing::captured([&] { write_rss(run, feed_out(), {e}, config_of(L"rss.xml", c.typed)); });
    const std::string feed = read_bytes(feed_file());
    const std::string item_title = "<title>" + std::string(c.written) + "</title>";
    EXPECT_NE(feed.find(item_title), std::string::npos) << feed;
    EXPECT_NE(feed.find("<description>" + std::string(c.written) + "</description>"),
              std::string::npos)
        << feed;
    const testing::xml_reading reading = testing::read_xml(feed);
    EXPECT_TRUE(reading.errors.empty()) << ::testing::PrintToString(reading.errors) << feed;
    // The first title is the channel's, filled from the site name, and the second is the item's.
    EXPECT_EQ(reading.texts_of("title"), (std::vector<std::string>{c.read, c.read}));
    // The leading "d" is the template's own channel description, which no placeholder fills.
    EXPECT_EQ(reading.texts_of("description"), (std::vector<std::string>{"d", c.read}));
  }
}

// With values inserted as written, format characters are text too, and every text reads as typed.
TEST_F(Feed, ValuesAsWrittenReadAsTyped) {
  write_bytes(dir.file("rss.rdf"), disk_bytes(testing::rss10_template()));
  // With this reading feed_text escapes the "&" of "$&" like any other, and backslashes and dollar
  // signs reach the feed untouched.
  run.settings.reading = value_reading::as_written;
  const std::wstring typed = L"$& costs $5 & C:\\temp\\new <%rdf_item> \\x3c";
  entry e = make_entry(L"$&.html", L"A", local_seconds(2008, 1, 2), {}, typed);
  e.rss = typed;
  testing::captured([&] { write_rss(run, feed_out(), {e}, config_of(L"rss.xml", typed)); });
  const std::string feed = read_bytes(feed_file());
  const testing::xml_reading reading = testing::read_xml(feed);
  EXPECT_TRUE(reading.errors.empty()) << ::testing::PrintToString(reading.errors) << feed;
  const std::string read = "$& costs $5 & C:\\temp\\new <%rdf_item> \\x3c";
  EXPECT_EQ(reading.texts_of("title"), (std::vector<std::string>{read, read}));
  EXPECT_EQ(reading.texts_of("description"), (std::vector<std::string>{"d", read}));
  // In the entry's address the "&" is percent-encoded as "%26" while "$" stays, so no format can
  // arise from the path either.
  EXPECT_EQ(reading.texts_of("link"),
            (std::vector<std::string>{"http://d.example/", "http://d.example/$%26.html"}));
}

// Addresses go between the double quotes of attributes too: home_addr, taken as it was written,
// is escaped there like every text.
TEST_F(Feed, AddressesReadAsTypedInAttributes) {
  write_bytes(dir.file("rss.rdf"), disk_bytes(testing::rss10_template()));
  run.settings.home_addr = L"http://d.example/?a=1&b=\"2\"<>/";
  const entry e = make_entry(L"x&y\"z'.html", L"A", local_seconds(2008, 1, 2));
  testing::captured([&] { write_rss(run, feed_out(), {e}, config_of(L"rss.xml", L"S")); });
  const std::string feed = read_bytes(feed_file());
  // "&b" is followed by "=" and not ";", so it is no reference and its "&" is escaped. The double
  // quotes must become "&quot;", or they would end the attribute early; the apostrophe in the
  // entry's path can stay.
  const std::string home = "http://d.example/?a=1&amp;b=&quot;2&quot;&lt;&gt;/";
  EXPECT_NE(feed.find("<channel rdf:about=\"" + home + "rss.xml\">"), std::string::npos) << feed;
  // The entry's own part of its address is percent-encoded already.
  EXPECT_NE(feed.find("<rdf:li rdf:resource=\"" + home + "x%26y%22z'.html\"/>"), std::string::npos)
      << feed;
  const testing::xml_reading reading = testing::read_xml(feed);
  EXPECT_TRUE(reading.errors.empty()) << ::testing::PrintToString(reading.errors) << feed;
  const std::string url = "http://d.example/?a=1&b=\"2\"<>/x%26y%22z'.html";
  EXPECT_EQ(reading.texts_of("link"),
            (std::vector<std::string>{"http://d.example/?a=1&b=\"2\"<>/", url}));
}

TEST_F(Feed, IsWrittenOnEveryRun) {
  write_bytes(dir.file("rss.rdf"), disk_bytes(L"same"));
  const std::string line = "write utf8 " + feed_file() + "\n";
  // The second round would write the very same bytes, yet it must report a write again: the feed
  // is not skipped when unchanged.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(
        testing::captured([&] { write_rss(run, feed_out(), {}, config_of(L"rss.xml", L"S")); }),
        line);
  }
  EXPECT_EQ(read_bytes(feed_file()), "same");
}

TEST_F(Feed, MissingTemplateKeepsTheOldFeedAndFailsTheRun) {
  // No "rss.rdf" is laid down here. The old feed must survive, so the failure to read the template
  // has to come before the output is replaced.
  write_bytes(feed_file(), "old");
  EXPECT_EQ(
      testing::captured([&] { write_rss(run, feed_out(), {}, config_of(L"rss.xml", L"S")); }),
      "fail to open input file, rss.rdf\nrss.rdf: No such file or directory" + kWaitedOnEmptyInput);
  EXPECT_EQ(read_bytes(feed_file()), "old");
  EXPECT_TRUE(report.run_failed());
}

TEST_F(Feed, MissingFolderIsReportedAndNothingThrown) {
  // The template exists, so the failure can only come from the folder "out/feeds", which the rss
  // setting names but nobody created.
  write_bytes(dir.file("rss.rdf"), disk_bytes(L"x"));
  const std::string file = dir.file("out/feeds/rss.xml");
  EXPECT_EQ(
      testing::captured([&] { write_rss(run, feed_out(), {}, config_of(L"feeds/rss.xml", L"S")); }),
      "fail to open output file (utf8), " + file + "\n" + file + ": No such file or directory" +
          kWaitedOnEmptyInput);
  EXPECT_FALSE(file_exists(file));
  EXPECT_TRUE(report.run_failed());
}

// A feed write cut short by the file-size limit leaves the old feed whole and fails the run.
TEST_F(Feed, FailedWriteKeepsTheOldFeed) {
  // 1000 ASCII letters are 1000 bytes in UTF-8, enough to run into the limit set below.
  write_bytes(dir.file("rss.rdf"), disk_bytes(std::wstring(1000, L'x')));
  write_bytes(feed_file(), "old feed\r\n");
  const testing::limited_run limited = testing::run_with_file_size_limit(4, [&] {
    write_rss(run, feed_out(), {}, config_of(L"rss.xml", L"S"));
    // The outcome is handed out as the exit status: 3 stands for a run marked as failed, 0 for one
    // that was not.
    return report.run_failed() ? 3 : 0;
  });
  EXPECT_EQ(limited.exit_status, 3);
  EXPECT_EQ(limited.printed, "fail to write output file, " + feed_file() + "\n" + feed_file() +
                                 ": File too large" + kWaitedOnEmptyInput);
  // The old bytes are all still there, so the feed was not emptied or overwritten before the new
  // text was completely written.
  EXPECT_EQ(read_bytes(feed_file()), "old feed\r\n");
}

TEST_F(Feed, LineFeedsBecomeCrLfInUtf8) {
  write_bytes(dir.file("rss.rdf"), disk_bytes(L"<%site_name>"));
  // The line feeds come from the site name and not from the template, so line ends must be
  // converted after the values are filled in. "ü" becomes the two bytes C3 BC.
  testing::captured([&] { write_rss(run, feed_out(), {}, config_of(L"rss.xml", L"a\nü\n")); });
  EXPECT_EQ(read_bytes(feed_file()), "a\r\n\xc3\xbc\r\n");
}

}  // namespace
}  // namespace diarygen
