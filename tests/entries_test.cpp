// Reading the entries in a real run: syntax errors, category numbering and its write-back.
#include <gtest/gtest.h>

#include <filesystem>

#include "site_fixture.h"

namespace diarygen::testing {
namespace {

// The good entry a.txt stands beside the broken one in a subfolder, so a run that wrote pages
// while still reading could leave something of a.txt behind. The reported 3 is the line of %tags,
// after %entry_name and C.
TEST(Entries, SyntaxErrorEndsTheRunBeforeAnythingIsWritten) {
  site s;
  s.write("src/a.txt", "%entry_name\nA\n%p\nx\n%p\n");
  s.write("src/b/c.txt", "%entry_name\nC\n%tags\n");
  const std::string config_before = read_bytes(s.file("config.txt"));
  const run_result r = s.run();
  EXPECT_EQ(r.output_utf8(), "bad syntax, what=%tags, file=" + s.file("src/b/c.txt") + "\n" +
                                 s.file("src/b/c.txt") +
                                 ":3: not a directive; here a line must be %entry_name, "
                                 "%entry_time, %entry_category, %title, %rss, %p or %\n");
  EXPECT_EQ(r.exit_status, 1);
  // is_empty throws when the folder does not exist, so this also needs out/category to be there
  // before the run.
  EXPECT_TRUE(std::filesystem::is_empty(s.file("out/category")));
  EXPECT_FALSE(file_exists(s.file("out/index.rdf")));
  // a.txt names no category, which would add 未分類 to the empty list; unchanged bytes show that the
  // write-back did not happen either.
  EXPECT_EQ(read_bytes(s.file("config.txt")), config_before);
}

TEST(Entries, NewCategoriesAreNumberedFromTheOldestEntryAfterTheKnownOnes) {
  site s;
  std::string config = site::default_config();
  const std::string empty = "\t<category></category>";
  // The repeated "old" must take one number only, and an element called name counts like an item;
  // the write-back turns both into plain items. If the default config lacked the empty element,
  // replace would throw.
  config.replace(config.find(empty), empty.size(),
                 "\t<category>\n\t\t<item>old</item>\n\t\t<item>old</item>\n"
                 "\t\t<name>other</name>\n\t</category>");
  s.write("config.txt", config);
  // By file name the order would be mid, new, old, and travel would get 2. By time old.txt comes
  // first: 未分類 is 2, travel 3, food 4, and food in new.txt is already known.
  s.write("src/new.txt", "%entry_time\n2010.01.01.00.00.00\n%entry_category\nfood\n");
  s.write("src/mid.txt",
          "%entry_time\n2009.06.01.00.00.00\n%entry_category\ntravel\n"
          "%entry_category\nfood\n");
  s.write("src/old.txt", "%entry_time\n2009.01.01.00.00.00\n");
  const run_result r = s.run();
  ASSERT_EQ(r.exit_status, 0) << r.output_utf8();
  // old (0) and other (1) come from config.txt; the oldest entry adds 未分類, then travel, food.
  EXPECT_EQ(s.read("config.txt"),
            "<config>\n\t<in>src</in>\n\t<out>out</out>\n\t<index>auto</index>\n"
            "\t<home_addr>http://example.org/</home_addr>\n\t<site_name>Site</site_name>\n"
            "\t<author>Me</author>\n\t<rss>index.rdf</rss>\n\t<newli_size>3</newli_size>\n"
            "\t<category>\n\t\t<item>old</item>\n\t\t<item>other</item>\n\t\t<item>未分類</item>\n"
            "\t\t<item>travel</item>\n\t\t<item>food</item>\n\t</category>\n</config>");
  EXPECT_TRUE(file_exists(s.file("out/category/category4.html")));
  EXPECT_FALSE(file_exists(s.file("out/category/category0.html")));  // no entry in "old"

  // Every category is now in config.txt, so the second run has nothing to add and reports the file
  // as skipped.
  const run_result again = s.run();
  EXPECT_NE(again.output_utf8().find("skip config.txt\n"), std::string::npos);
}

TEST(Entries, FoldersWithATrailingSlashWorkLikeWithout) {
  site s;
  std::string config = site::default_config();
  // 12 and 14 are the lengths of the elements searched for, so each is replaced whole.
  config.replace(config.find("<in>src</in>"), 12, "<in>src/</in>");
  config.replace(config.find("<out>out</out>"), 14, "<out>./out/</out>");
  s.write("config.txt", config);
  s.write("src/2009/03/a.txt", "%entry_name\nA\n");
  const run_result r = s.run();
  ASSERT_EQ(r.exit_status, 0) << r.output_utf8();
  EXPECT_TRUE(file_exists(s.file("out/2009/03/a.html")));
  // The printed name must have a single slash before 2009, though the configured folder already
  // ends in one.
  EXPECT_NE(r.output_utf8().find("write " + s.file("out") + "/2009/03/a.html\n"), std::string::npos)
      << r.output_utf8();
}

}  // namespace
}  // namespace diarygen::testing
