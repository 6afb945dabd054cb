// What ordinary mistakes must not do to a site: a template that cannot be read leaves the pages
// made from it as they were; files saved in UTF-8 are read as UTF-8 and pages written in their
// template's encoding; the console speaks the locale's encoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "site_fixture.h"
#include "text_helpers.h"

namespace diarygen::testing {
namespace {

const std::string kOld = "old bytes\r\n";

// A site of two entries in two months and one category, whose pages and feed all hold kOld.
struct old_site {
  old_site() {
    s.write("src/a.txt", "%entry_name\nA\n%entry_time\n2009.03.05.10.00.00\n%entry_category\n旅\n");
    s.write("src/b.txt", "%entry_name\nB\n%entry_time\n2009.02.01.08.00.00\n");
    for (const std::string& page : all_pages()) write_bytes(s.file(page), kOld);
  }

  static std::vector<std::string> entry_pages() {
    return {"out/a.html", "out/b.html", "out/index.html"};
  }
  static std::vector<std::string> archive_pages() {
    return {"out/category/category0.html", "out/category/category1.html", "out/month/2009.3.html",
            "out/month/2009.2.html"};
  }
  static std::vector<std::string> all_pages() {
    std::vector<std::string> pages = entry_pages();
    for (const std::string& page : archive_pages()) pages.push_back(page);
    pages.push_back("out/index.rdf");
    return pages;
  }

  site s;
};

TEST(OldSite, UnreadableTemplateLeavesItsPagesAndFailsTheRun) {
  struct template_case {
    const char* name;
    std::vector<std::string> kept;  // the pages made from it
  };
  const template_case cases[] = {
      {"entry.html", old_site::entry_pages()},
      {"archive.html", old_site::archive_pages()},
      // The header is part of every entry, category and month page.
      {"header.html", old_site::all_pages()},
      {"rss.rdf", {"out/index.rdf"}},
  };
  for (const template_case& c : cases) {
    old_site fresh;
    std::filesystem::remove(fresh.s.file(c.name));
    const run_result r = fresh.s.run();
    EXPECT_TRUE(contains(r.output, std::string("fail to open input file, ") + c.name)) << c.name;
    EXPECT_TRUE(contains(r.output, "done\n")) << c.name;
    EXPECT_EQ(r.exit_status, 1) << c.name;
    std::vector<std::string> kept = c.kept;
    if (std::string(c.name) == "header.html") kept.pop_back();  // the feed shows no header
    for (const std::string& page : old_site::all_pages()) {
      const bool made_from_it = std::find(kept.begin(), kept.end(), page) != kept.end();
      EXPECT_EQ(read_bytes(fresh.s.file(page)) == kOld, made_from_it) << c.name << " " << page;
    }
  }
}

TEST(OldSite, EmptyTemplateGivesEmptyPages) {
  old_site old;
  old.s.write("entry.html", "");
  const run_result r = old.s.run();
  EXPECT_EQ(r.exit_status, 0) << r.output;
  for (const std::string& page : old_site::entry_pages()) {
    EXPECT_EQ(read_bytes(old.s.file(page)), "") << page;
  }
}

// Every text file of a site saved in UTF-8, as a Linux editor saves it.
void write_utf8_site(const site& s) {
  std::string config = site::default_config();
  config.replace(config.find("<category></category>"), 21, "<category><item>旅</item></category>");
  config.replace(config.find("Site"), 4, "ねこ日記");
  s.write_utf8("config.txt", config);
  s.write_utf8("entry.html",
               "<meta charset=\"utf-8\">\n<%title>|<%header>|<%entry_body>|<%site_name>\n");
  s.write_utf8("archive.html", "<meta charset=\"utf-8\">\n<%title>|<%entry>\n");
  s.write_utf8("header.html", "【<%entry_name>】<%entry_category>");
  s.write_utf8("rss.rdf", "<rdf>「<%site_name>」<%rdf_li></rdf>\n");
  s.write_utf8("src/猫の写真.txt",
               "%entry_name\n猫の写真\n%entry_time\n2026.01.02.03.04.05\n%entry_category\n料理\n"
               "%p\nねこ～① 😀\n%p\n");
}

// A registered category without entries gives up its number.
const std::string kCategory =
    "<li class=\"category\"><a href=\"http://example.org/category/category1.html\">料理</a></li>";

TEST(Utf8Site, PagesCategoriesAndConfigStayUtf8) {
  site s;
  write_utf8_site(s);
  const run_result r = s.run();
  EXPECT_EQ(r.exit_status, 0) << r.output;
  const std::string header =
      "【<a href=\"http://example.org/猫の写真.html\">猫の写真</a>】" + kCategory;
  EXPECT_EQ(s.read_utf8("out/猫の写真.html"),
            "<meta charset=\"utf-8\">\n猫の写真|" + header + "|<p>ねこ～① 😀</p>|ねこ日記\n");
  EXPECT_EQ(s.read_utf8("out/category/category1.html"),
            "<meta charset=\"utf-8\">\nカテゴリー 料理|" + header + "\n");
  EXPECT_EQ(s.read_utf8("out/month/2026.1.html"),
            "<meta charset=\"utf-8\">\n2026年1月　アーカイブ|" + header + "\n");
  EXPECT_TRUE(contains(s.read_utf8("out/index.rdf"), "<rdf>「ねこ日記」"));
  const std::string config = s.read_utf8("config.txt");
  EXPECT_TRUE(contains(config, "<site_name>ねこ日記</site_name>")) << config;
  EXPECT_TRUE(contains(config, "<item>料理</item>")) << config;
  // A second run reads what the first wrote and finds every page as it is.
  const run_result again = s.run();
  EXPECT_EQ(again.exit_status, 0) << again.output;
  EXPECT_TRUE(contains(again.output, "skip ")) << again.output;
  EXPECT_FALSE(contains(again.output, ".html\nwrite")) << again.output;
  EXPECT_EQ(s.read_utf8("config.txt"), config);
}

TEST(Utf8Site, ByteOrderMarkIsKeptInConfigAndPages) {
  site s;
  write_bytes(s.file("config.txt"), "\xEF\xBB\xBF" + crlf_line_ends(site::default_config()));
  write_bytes(s.file("archive.html"), "\xEF\xBB\xBF<%title>\r\n");
  s.write("src/a.txt", "%entry_name\nA\n%entry_time\n2009.03.05.10.00.00\n");
  const run_result r = s.run();
  EXPECT_EQ(r.exit_status, 0) << r.output;
  const std::string config = read_bytes(s.file("config.txt"));
  EXPECT_EQ(config.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_TRUE(contains(config, "<item>未分類</item>")) << config;
  EXPECT_EQ(read_bytes(s.file("out/month/2009.3.html")),
            "\xEF\xBB\xBF" + crlf_line_ends("2009年3月　アーカイブ\n"));
}

// A site whose config.txt names UTF-8: files without Japanese (whose characters take two bytes in
// UTF-8, which the rule reads as code page 932) are read as UTF-8, ASCII templates without a
// declaration give UTF-8 pages, and config.txt is written back in UTF-8.
TEST(SiteEncoding, Utf8SiteWithoutJapaneseIsReadAndWrittenInUtf8) {
  for (const char* setting : {"<encoding>utf-8</encoding>\n", "<encoding> UTF-8\n</encoding>\n"}) {
    site s;
    std::string config = site::default_config(setting);
    config.replace(config.find("<site_name>Site"), 15, "<site_name>Café Zoë");
    s.write_utf8("config.txt", config);
    s.write_utf8("entry.html", "<%title>|<%site_name>|<%entry_body>\n");
    s.write_utf8("header.html", "");
    s.write_utf8("src/a.txt",
                 "%entry_name\nПривет\n%entry_time\n2009.03.05.10.00.00\n%entry_category\n旅\n"
                 "%p\n¥1,000 — naïve\n%p\n");
    const run_result r = s.run();
    EXPECT_EQ(r.exit_status, 0) << r.output;
    EXPECT_EQ(read_bytes(s.file("out/a.html")),
              crlf_line_ends("Привет|Café Zoë|<p>¥1,000 — naïve</p>\n"))
        << setting;
    // The category an entry brought, in the encoding of the rest of the file.
    const std::string written = s.read_utf8("config.txt");
    EXPECT_TRUE(contains(written, "<site_name>Café Zoë</site_name>")) << written;
    EXPECT_TRUE(contains(written, "<item>旅</item>")) << written;
    EXPECT_TRUE(contains(written, setting)) << written;
  }
}

// config.txt of ASCII alone is read the same in both; named UTF-8, it is written back in UTF-8.
TEST(SiteEncoding, AsciiConfigNamingUtf8IsWrittenBackInUtf8) {
  site s;
  s.write("config.txt", site::default_config("<encoding>utf-8</encoding>\n"));
  s.write_utf8("src/a.txt",
               "%entry_name\nA\n%entry_time\n2009.03.05.10.00.00\n%entry_category\n旅\n");
  EXPECT_EQ(s.run().exit_status, 0);
  EXPECT_TRUE(contains(read_bytes(s.file("config.txt")), "<item>\xE6\x97\x85</item>"));
}

// Named code page 932, files without the byte-order mark are read in it, which the rule would read
// as UTF-8; a file with the mark is still UTF-8.
TEST(SiteEncoding, NamedCodePage932ReadsEveryFileWithoutTheMarkInIt) {
  site s;
  s.write("config.txt", site::default_config("<encoding>cp932</encoding>\n"));
  s.write("header.html", "");
  // E6 97 A5, 日 in UTF-8, which the rule would read as UTF-8, are a kanji and ･ in code page 932
  // and are written again as they are.
  write_bytes(s.file("src/a.txt"), cp932("%entry_name\nA\n%entry_time\n2009.03.05.10.00.00\n%p\n") +
                                       "\xE6\x97\xA5\r\n%p\r\n");
  write_bytes(
      s.file("src/b.txt"),
      "\xEF\xBB\xBF" + crlf_line_ends("%entry_name\nB\n%entry_time\n2009.02.01.08.00.00\n%p\n"
                                      "é\n%p\n"));
  const run_result r = s.run();
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(contains(read_bytes(s.file("out/a.html")), "<p>\xE6\x97\xA5</p>"));
  EXPECT_TRUE(contains(read_bytes(s.file("out/b.html")), "<p>&#233;</p>"));
}

TEST(SiteEncoding, WrongSettingEndsTheRunBeforeAnythingIsWritten) {
  const struct {
    const char* name;
    std::string config;
    std::string output;
  } cases[] = {
      {"an unknown encoding", cp932(site::default_config("<encoding>latin1</encoding>\n")),
       "unknown encoding, what=latin1, file=config.txt\n"
       "config.txt: <encoding> names the encoding of the site's files: utf-8 or cp932\n"},
      {"code page 932 bytes named UTF-8",
       cp932(site::default_config("<note>ねこ</note>\n<encoding>utf-8</encoding>\n")),
       "bad encoding, line=11, file=config.txt\n"},
  };
  for (const auto& c : cases) {
    site s;
    write_bytes(s.file("config.txt"), c.config);
    s.write("src/a.txt", "%entry_name\nA\n%entry_time\n2009.03.05.10.00.00\n");
    const run_result r = s.run();
    EXPECT_EQ(r.output, c.output) << c.name;
    EXPECT_EQ(r.exit_status, 1) << c.name;
    EXPECT_EQ(read_bytes(s.file("config.txt")), c.config) << c.name;
    EXPECT_FALSE(std::filesystem::exists(s.file("out/a.html"))) << c.name;
  }
}

// On a UTF-8 site a code page 932 entry is a file of the other encoding: named by its first bad
// line, its old page kept.
TEST(SiteEncoding, EntryInTheOtherEncodingKeepsItsPage) {
  old_site old;
  old.s.write_utf8("config.txt", site::default_config("<encoding>utf-8</encoding>\n"));
  old.s.write("src/a.txt", "%entry_name\nA\n%entry_time\n2009.03.05.10.00.00\n%p\nねこ\n%p\n");
  const run_result r = old.s.run();
  EXPECT_TRUE(contains(r.output, "bad encoding, line=6, file=" + old.s.file("src/a.txt")))
      << r.output;
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(read_bytes(old.s.file("out/a.html")), kOld);
}

// A code page 932 site with a UTF-8 entry and a UTF-8 entry template: each page in the encoding of
// its template, and in code page 932 what it cannot hold as a character reference.
TEST(MixedSite, EachPageInItsTemplatesEncoding) {
  site s;
  s.write_utf8("entry.html", "<meta charset=\"UTF-8\"><%title>|<%entry_body>\n");
  s.write_utf8("src/a.txt",
               "%entry_name\n日記\n%entry_time\n2009.03.05.10.00.00\n%entry_category\n料理\n"
               "%p\ncafé 😀\n%p\n");
  s.write("src/b.txt", "%entry_name\n古い\n%entry_time\n2009.02.01.08.00.00\n%p\nｶﾀｶﾅ\n%p\n");
  const run_result r = s.run();
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(read_bytes(s.file("out/a.html")),
            crlf_line_ends("<meta charset=\"UTF-8\">日記|<p>café 😀</p>\n"));
  EXPECT_EQ(read_bytes(s.file("out/b.html")),
            crlf_line_ends("<meta charset=\"UTF-8\">古い|<p>ｶﾀｶﾅ</p>\n"));
  EXPECT_EQ(read_bytes(s.file("out/category/category1.html")),
            cp932("カテゴリー 料理|[<a href=\"http://example.org/a.html\">日記</a>]|"
                  "<!--newer_li-->|<!--older_li-->\n"));
  // The archive template shows no body; a header in code page 932 with a character it lacks:
  s.write("header.html", "[<%entry_name>]");
  s.write_utf8("src/a.txt", "%entry_name\ncafé 😀\n%entry_time\n2009.03.05.10.00.00\n");
  s.run();
  EXPECT_TRUE(contains(read_bytes(s.file("out/month/2009.3.html")), "\">caf&#233; &#128512;</a>]"));
  EXPECT_TRUE(contains(read_bytes(s.file("config.txt")), cp932("<item>料理</item>")));
}

// An ASCII template's pages are in the encoding it declares, in every spelling a browser reads.
TEST(MixedSite, AsciiTemplateGivesPagesInTheEncodingItDeclares) {
  const struct {
    const char* head;
    bool utf8;
  } cases[] = {
      {"<meta charset=\"utf-8\">", true},
      {"<meta charset='utf-8'>", true},
      {"<meta charset = \"UTF-8\">", true},
      {"<META CHARSET=utf8>", true},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">", true},
      {"<meta content='text/html;charset=UTF-8' http-equiv=content-type>", true},
      {"<meta charset=\"Shift_JIS\">", false},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">", false},
      {"<meta charset=\"shift_jis\"><meta charset=\"utf-8\">", false},
      {"<!-- <meta charset=\"utf-8\"> -->", false},
      {"<meta content=\"text/html; charset=utf-8\">", false},  // without http-equiv
      {"<title>charset=utf-8</title>", false},
      {"", false},
  };
  for (const auto& c : cases) {
    site s;
    s.write("entry.html", std::string(c.head) + "<%title>\n");
    s.write("src/a.txt", "%entry_name\n日記\n%entry_time\n2009.03.05.10.00.00\n");
    const run_result r = s.run();
    EXPECT_EQ(r.exit_status, 0) << c.head << r.output;
    EXPECT_EQ(read_bytes(s.file("out/a.html")), c.utf8
                                                    ? crlf_line_ends(std::string(c.head) + "日記\n")
                                                    : cp932(std::string(c.head) + "日記\n"))
        << c.head;
  }
}

TEST(MixedSite, UndecodableConfigEndsTheRunBeforeAnythingIsWritten) {
  site s;
  s.write("src/a.txt", "%entry_name\nA\n%entry_time\n2009.03.05.10.00.00\n");
  // Saved in UTF-8 but for one stray byte: valid in neither encoding.
  const std::string config = crlf_line_ends(site::default_config("<note>ねこ\xFF</note>\n"));
  write_bytes(s.file("config.txt"), config);
  write_bytes(s.file("out/a.html"), kOld);
  const run_result r = s.run();
  EXPECT_EQ(r.output, "bad encoding, line=11, file=config.txt\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(read_bytes(s.file("config.txt")), config);
  EXPECT_EQ(read_bytes(s.file("out/a.html")), kOld);
  EXPECT_FALSE(std::filesystem::exists(s.file("out/index.rdf")));
}

TEST(MixedSite, UndecodableEntryKeepsItsPageAndTemplateIsNamed) {
  old_site old;
  site& s = old.s;
  write_bytes(s.file("src/a.txt"),
              "%entry_name\r\nA\r\n%entry_time\r\n2009.03.05.10.00.00\r\n%p\r\nx\x80y\r\n%p\r\n");
  write_bytes(s.file("archive.html"), "<%title>|<%entry>\r\n\xFF\r\n");
  const run_result r = s.run();
  EXPECT_TRUE(contains(r.output, "bad encoding, line=6, file=" + s.file("src/a.txt") + "\n"))
      << r.output;
  EXPECT_TRUE(contains(r.output, "bad encoding, line=2, file=archive.html\n")) << r.output;
  EXPECT_TRUE(contains(
      r.output, "keep " + s.file("out/index.html") + "\nkeep " + s.file("out/a.html") + "\n"))
      << r.output;
  EXPECT_TRUE(contains(r.output, "done\n"));
  EXPECT_EQ(r.exit_status, 1);
  // The entry's page, and the index page it is again, stay; the pages that list it show what
  // did decode, and the template what of it did.
  EXPECT_EQ(read_bytes(s.file("out/a.html")), kOld);
  EXPECT_EQ(read_bytes(s.file("out/index.html")), kOld);
  EXPECT_EQ(s.read("out/b.html"),
            "B|[<a href=\"http://example.org/b.html\">B</a>]||<li class=\"newer\">Newer: <a "
            "href=\"http://example.org/a.html\" title=\"previous page\">"
            "<a href=\"http://example.org/a.html\">A</a></a></li>|\n");
  EXPECT_EQ(s.read("out/month/2009.3.html"),
            "2009年3月　アーカイブ|[<a href=\"http://example.org/a.html\">A</a>]\n&#65533;\n");
}

// A file of both encodings: the line named is that of the first byte that does not decode in the
// encoding the file is in up to there, and the entry's old page stays.
TEST(MixedSite, FileOfBothEncodingsIsNamedByItsFirstBadLine) {
  const std::string head = "%entry_name\r\nA\r\n%entry_time\r\n2009.03.05.10.00.00\r\n%p\r\n";
  const struct {
    const char* name;
    std::string bytes;
    size_t line;
  } cases[] = {
      {"a UTF-8 entry with a stray byte", head + crlf_line_ends("ねこ\nいぬ\n") + "\xFF\r\n%p\r\n",
       8},
      {"a code page 932 entry with a UTF-8 line",
       head + cp932("ねこ\nいぬ\n") + crlf_line_ends("ねこ\n"), 8},
      {"a UTF-8 line first", head + crlf_line_ends("ねこ\n") + cp932("いぬ\n"), 7},
      {"a stray byte in code page 932", head + cp932("ねこ\n") + "\x80\r\n", 7},
      {"a stray byte after the byte-order mark", "\xEF\xBB\xBF" + head + "\x80\r\n", 6},
  };
  for (const auto& c : cases) {
    old_site old;
    write_bytes(old.s.file("src/a.txt"), c.bytes);
    const run_result r = old.s.run();
    EXPECT_TRUE(contains(r.output, "bad encoding, line=" + std::to_string(c.line) +
                                       ", file=" + old.s.file("src/a.txt") + "\n"))
        << c.name << "\n"
        << r.output;
    EXPECT_EQ(r.exit_status, 1) << c.name;
    EXPECT_EQ(read_bytes(old.s.file("out/a.html")), kOld) << c.name;
    EXPECT_NE(read_bytes(old.s.file("out/b.html")), kOld) << c.name;
  }
}

// A file name that is not UTF-8 is held as lone surrogates, which neither encoding can carry: a
// link to its page names its bytes, in a UTF-8 page as in a code page 932 page.
TEST(Utf8Site, LinkToAFileNameThatIsNotUtf8NamesItsBytes) {
  SKIP_UNLESS_POSIX_PROGRAM("file names as bytes that are no UTF-8");
  site s;
  s.write_utf8("header.html", "「<%entry_name>」");
  s.write("src/\xFF.txt", "%entry_name\nA\n%entry_time\n2009.03.05.10.00.00\n");
  const run_result r = s.run();
  EXPECT_EQ(r.exit_status, 0) << r.output;
  s.write_utf8("entry.html", "「<%header>」");
  s.run();
  EXPECT_EQ(read_bytes(s.file("out/\xFF.html")),
            "「「<a href=\"http://example.org/%FF.html\">A</a>」」");
  EXPECT_TRUE(contains(read_bytes(s.file("out/month/2009.3.html")),
                       cp932("「<a href=\"http://example.org/%FF.html\">A</a>」")));
}

TEST(Console, FollowsTheLocalesCharacterSet) {
  SKIP_UNLESS_POSIX_PROGRAM("a console encoding that follows the locale");
  struct locale_case {
    const char* lc_all;
    const char* lang;
    bool utf8;
  };
  const locale_case cases[] = {
      {"", "C.UTF-8", true}, {"C", "C.UTF-8", false}, {"", "C", false},
      {"", "", false},       {"C.UTF-8", "C", true},  {"POSIX", "", false},
  };
  for (const locale_case& c : cases) {
    site s;
    s.write("src/猫の写真.txt", "%entry_name\nA\n%entry_time\n2009.03.05.10.00.00\n");
    run_options options;
    options.lc_all = c.lc_all;
    options.lang = c.lang;
    const run_result r = s.run(options);
    const std::string page = s.file("out/猫の写真.html");
    EXPECT_TRUE(contains(r.output, "write " + (c.utf8 ? page : cp932(page)) + "\n"))
        << c.lc_all << "/" << c.lang << ": " << r.output;
    // No file changes with the locale.
    EXPECT_EQ(s.read("out/猫の写真.html"),
              "A|[<a href=\"http://example.org/猫の写真.html\">A</a>]|||\n");
  }
}

}  // namespace
}  // namespace diarygen::testing
