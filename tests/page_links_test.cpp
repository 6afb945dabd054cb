// What a writer types reaches the reader as typed: every link names its page's file whatever
// characters the entry's file name holds, and a code page 932 page shows each character as it
// was written, the ones the code page writes one way only included.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "site_fixture.h"

namespace diarygen::testing {
namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct name_case {
  const char* file;       // the entry's file below src/, in UTF-8
  const char* cp932_url;  // its page's address in a code page 932 page, in UTF-8 but for
                          // references
  const char* utf8_url;   // in a UTF-8 page and in the feed
};

const name_case kNames[] = {
    {"memo #2", "memo%20%232", "memo%20%232"},
    {"why?", "why%3F", "why%3F"},
    {"100%", "100%25", "100%25"},
    {"say \"hi\" <b>", "say%20%22hi%22%20%3Cb%3E", "say%20%22hi%22%20%3Cb%3E"},
    {"Q&A", "Q%26A", "Q%26A"},
    {"tab\there", "tab%09here", "tab%09here"},
    // The wave dash U+301C, which code page 932 would write as the bytes of ～ U+FF5E.
    {"旅〜京都", "旅&#12316;京都", "旅〜京都"},
    {"旅～京都", "旅～京都", "旅～京都"},
    {"¥100 ‾ — − ‖ ¢ £ ¬",
     "&#165;100%20&#8254;%20&#8212;%20&#8722;%20&#8214;%20&#162;%20&#163;%20&#172;",
     "¥100%20‾%20—%20−%20‖%20¢%20£%20¬"},
    {"café", "caf&#233;", "café"},
};

// One entry per name, in UTF-8 as Linux editors save it, named as its file.
void write_entries(const site& s) {
  int minute = 10;
  for (const name_case& c : kNames) {
    s.write_utf8(std::string("src/") + c.file + ".txt",
                 std::string("%entry_name\n") + c.file + "\n%entry_time\n2009.03.05.10." +
                     std::to_string(minute++) + ".00\n%p\n漢字\n%p\n");
  }
}

std::string link(const std::string& url, const std::string& name) {
  return "[<a href=\"http://example.org/" + url + ".html\">" + name + "</a>]";
}

TEST(PageLinks, EveryLinkNamesItsPagesFileInBothEncodingsAndTheFeed) {
  SKIP_UNLESS_POSIX_PROGRAM(
      "file names holding characters Windows refuses in names (\" < > | * ?)");
  site s;
  write_entries(s);
  s.write("rss.rdf", "<rdf><%rdf_li></rdf>\n");
  const run_result r = s.run();
  ASSERT_EQ(r.exit_status, 0) << r.output_utf8();
  // The code page 932 template's pages: the month page links to every entry.
  const std::string month = read_bytes(s.file("out/month/2009.3.html"));
  const std::string feed = read_bytes(s.file("out/index.rdf"));
  for (const name_case& c : kNames) {
    SCOPED_TRACE(c.file);
    // The page's file is named as the entry's file, and its link names that file.
    const std::string page = s.file(std::string("out/") + c.file + ".html");
    ASSERT_TRUE(std::filesystem::exists(page));
    const std::string in_page = cp932(link(c.cp932_url, c.file));
    EXPECT_TRUE(contains(read_bytes(page), in_page)) << read_bytes(page);
    EXPECT_TRUE(contains(month, in_page));
    EXPECT_TRUE(contains(
        feed, std::string("<rdf:li rdf:resource=\"http://example.org/") + c.utf8_url + ".html\"/>"))
        << feed;
  }
  // A UTF-8 template's pages.
  s.write_utf8("archive.html", "<meta charset=\"utf-8\"><%title>|<%entry>\n");
  ASSERT_EQ(s.run().exit_status, 0);
  const std::string utf8_month = s.read_utf8("out/month/2009.3.html");
  for (const name_case& c : kNames) {
    EXPECT_TRUE(contains(utf8_month, link(c.utf8_url, c.file))) << c.file << "\n" << utf8_month;
  }
}

// Characters that code page 932 writes as bytes of another character, and those characters
// themselves, in the text of a code page 932 page.
TEST(PageLinks, CodePage932PagesShowEveryCharacterAsWritten) {
  const struct {
    const char* text;
    std::string bytes;  // in the page
  } cases[] = {
      {"¥1,000", "&#165;1,000"},
      {"‾ ~", "&#8254; ~"},
      {"〜 ～", "&#12316; \x81\x60"},
      {"— ―", "&#8212; \x81\x5c"},
      {"− －", "&#8722; \x81\x7c"},
      {"‖ ∥", "&#8214; \x81\x61"},
      {"¢ ￠ £ ￡ ¬ ￢", "&#162; \x81\x91 &#163; \x81\x92 &#172; \x81\xca"},
  };
  site s;
  s.write("header.html", "");
  std::string body;
  for (const auto& c : cases) body += std::string("%p\n") + c.text + "\n%p\n";
  s.write_utf8("src/a.txt", "%entry_name\nA\n%entry_time\n2009.03.05.10.00.00\n" + body);
  const run_result r = s.run();
  ASSERT_EQ(r.exit_status, 0) << r.output_utf8();
  std::string expected = "A||";
  for (const auto& c : cases) expected += "<p>" + c.bytes + "</p>";
  EXPECT_EQ(read_bytes(s.file("out/a.html")), expected + "||\r\n");
  // Unchanged, the page is found as it is.
  const run_result again = s.run();
  EXPECT_TRUE(contains(again.output, "skip " + s.file("out/a.html") + "\n")) << again.output;
}

}  // namespace
}  // namespace diarygen::testing
