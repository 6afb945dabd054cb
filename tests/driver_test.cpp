// The run as a whole: its console lines, its error reports and its exit status.
#include <gtest/gtest.h>

#include <filesystem>

#include "site_fixture.h"

namespace diarygen::testing {
namespace {

TEST(Driver, EmptySiteRunsToDone) {
  site s;
  const run_result r = s.run();
  EXPECT_EQ(r.output_utf8(), "write utf8 " + s.file("out/index.rdf") + "\nskip config.txt\ndone\n");
  EXPECT_EQ(r.exit_status, 0);
}

TEST(Driver, MissingConfigIsReportedTwiceWaitingAndWritesNothing) {
  site s;
  std::filesystem::remove(s.file("config.txt"));
  const run_result r = s.run(with_input("first line\nsecond line\n"));
  EXPECT_EQ(r.output,
            "fail to open input file, config.txtbasic_xml<CharT> search string not found\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_FALSE(file_exists(s.file("config.txt")));
  EXPECT_FALSE(file_exists(s.file("out/index.rdf")));
}

TEST(Driver, BadConfigsEndTheRunWithTheirMessage) {
  struct bad_config {
    const char* name;
    std::string bytes;  // config.txt exactly as on disk
    const char* message;
  };
  const std::string good = cp932(site::default_config());
  const bad_config cases[] = {
      {"empty", "", "basic_xml<CharT> search string not found\n"},
      {"not well formed", "<config><in>src</in>", "basic_xml<CharT> search string not found\n"},
      {"trailing backslash in a folder", "<config><in>C:\\src\\</in></config>",
       "basic_xml<CharT> search string not found\n"},
      {"NUL byte cuts the text", good.substr(0, 20) + std::string(1, '\0') + good.substr(20),
       "basic_xml<CharT> search string not found\n"},
      {"not code page 932", "<config>\r\n\x80\xff</config>",
       "bad encoding, line=2, file=config.txt\n"},
      {"mismatched tag", "<config><in>src</In></config>", "parser<CharT> unmatch tag\n"},
      {"missing setting",
       "<config><in>src</in><out>out</out><index>auto</index>"
       "<home_addr>h</home_addr></config>",
       "basic_xml<CharT> search string not found\n"},
      {"10 MB line", "<config><x>" + std::string(10 << 20, 'x') + "</x></config>",
       "basic_xml<CharT> search string not found\n"},
  };
  for (const bad_config& c : cases) {
    site s;
    write_bytes(s.file("config.txt"), c.bytes);
    const run_result r = s.run();
    EXPECT_EQ(r.output, c.message) << c.name;
    EXPECT_EQ(r.exit_status, 1) << c.name;
    EXPECT_EQ(read_bytes(s.file("config.txt")), c.bytes) << c.name;
  }
}

TEST(Driver, MissingTemplateSettingIsFoundAfterTheEntriesWereRead) {
  site s;
  write_bytes(s.file("config.txt"),
              "<config><in>src</in><out>out</out><index>auto</index><home_addr>h</home_addr>"
              "<site_name>n</site_name><category></category></config>");
  s.write("src/bad.txt", "not an entry\n");
  const run_result r = s.run();
  EXPECT_EQ(r.output_utf8(), "bad syntax, what=not an entry, file=" + s.file("src/bad.txt") + "\n");
  EXPECT_EQ(r.exit_status, 1);

  std::filesystem::remove(s.file("src/bad.txt"));
  EXPECT_EQ(s.run().output, "basic_xml<CharT> search string not found\n");
}

TEST(Driver, UnknownSettingsSurviveTheWriteBack) {
  site s;
  const std::string config = site::default_config("\t<mine a=\"1\">\\<kept\\></mine>\n");
  s.write("config.txt", config);
  const run_result r = s.run();
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(s.read("config.txt"), config);
}

}  // namespace
}  // namespace diarygen::testing
