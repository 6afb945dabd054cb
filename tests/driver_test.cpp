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

TEST(Driver, MissingConfigIsReportedWithoutWaitingAndWritesNothing) {
  site s;
  // The fixture puts a config.txt into every site, so it is taken away here.
  std::filesystem::remove(s.file("config.txt"));
  // Standard input is no terminal: nothing is read, and each line is ended where a wait was.
  const run_result r = s.run(with_input("first line\nsecond line\n"));
  // The output is compared whole: the missing file with the system's reason comes first, then the
  // setting that could not be found, then advice on where to run. There is no "done", as the run
  // ends here.
  EXPECT_EQ(r.output,
            "fail to open input file, config.txt\nconfig.txt: No such file or directory\n"
            "basic_xml<CharT> search string not found\n"
            "config.txt: not read, so there are no settings (run diarygen in a site folder, or "
            "give one with -C DIR)\n");
  EXPECT_EQ(r.exit_status, 1);
  // A run writes config.txt back, so this makes sure that a missing one is not created from
  // nothing. The feed is checked because even a site without entries gets one.
  EXPECT_FALSE(file_exists(s.file("config.txt")));
  EXPECT_FALSE(file_exists(s.file("out/index.rdf")));
}

// Each error's text as it always was, then the line that says where and what.
TEST(Driver, BadConfigsEndTheRunWithTheirMessageAndWhere) {
  struct bad_config {
    const char* name;
    std::string bytes;  // config.txt exactly as on disk
    const char* message;
  };
  // A valid file to be spoiled by a single change, so that the change alone accounts for the
  // error.
  const std::string good = cp932(site::default_config());
  const std::string not_found = "basic_xml<CharT> search string not found\n";
  const bad_config cases[] = {
      {"empty", "", "config.txt:1: not well formed: no element\n"},
      {"not well formed", "<config><in>src</in>",
       "config.txt:1: not well formed: </config> expected before the end of the text\n"},
      {"trailing backslash in a folder", "<config>\r\n<in>C:\\src\\</in></config>",
       "config.txt:2: not well formed: </in> expected where \">\" stands (a bracket or backslash "
       "in a value needs a backslash before it)\n"},
      {"NUL byte cuts the text", good.substr(0, 20) + std::string(1, '\0') + good.substr(20),
       "config.txt:2: not well formed: </in> expected\n"},
      {"attribute without quotes", "<config>\r\n<in a=b>src</in></config>",
       "config.txt:2: not well formed: <in goes on with neither \">\" nor one blank and "
       "name=\"value\"\n"},
      {"text after the root", good + "x",
       "config.txt:11: not well formed: text after the end of "
       "<config>\n"},
      {"missing setting",
       "<config><in>src</in><out>out</out><index>auto</index>"
       "<home_addr>h</home_addr></config>",
       "config.txt: no <site_name> setting\n"},
      {"10 MB line", "<config><x>" + std::string(10 << 20, 'x') + "</x></config>",
       "config.txt: no <in> setting\n"},
  };
  for (const bad_config& c : cases) {
    site s;
    write_bytes(s.file("config.txt"), c.bytes);
    const run_result r = s.run();
    EXPECT_EQ(r.output, not_found + c.message) << c.name;
    EXPECT_EQ(r.exit_status, 1) << c.name;
    // The file must stay as the user left it, mistakes included, though a good run writes it back.
    EXPECT_EQ(read_bytes(s.file("config.txt")), c.bytes) << c.name;
  }
  // Bytes that decode in no encoding end the run before a setting is looked for.
  site s;
  // The bad bytes stand after the first line end, hence line=2 in the message, which comes without
  // the "search string not found" line of the cases above.
  const std::string undecodable = "<config>\r\n\x80\xff</config>";
  write_bytes(s.file("config.txt"), undecodable);
  const run_result r = s.run();
  EXPECT_EQ(r.output, "bad encoding, line=2, file=config.txt\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(read_bytes(s.file("config.txt")), undecodable);
}

TEST(Driver, MismatchedTagsAreToldWithTheirLines) {
  struct mismatch {
    std::string config;
    const char* where;
  };
  const mismatch cases[] = {
      {"<config><in>src</In></config>", "config.txt:1: <in> is closed by </In>\n"},
      {"<config>\r\n\t<in>src</in>\r\n\t<site_nam>S</site_name>\r\n</config>",
       "config.txt:3: <site_nam> is closed by </site_name>\n"},
      {"<config>\r\n\t<category>\r\n\t\t<item>a</item>\r\n\t</categories>\r\n</config>",
       "config.txt:4: <category> of line 2 is closed by </categories>\n"},
      // The first mismatch in the text is reported, an inner one before its element's own.
      {"<config><a><b>x</c></d></config>", "config.txt:1: <b> is closed by </c>\n"},
  };
  for (const mismatch& c : cases) {
    site s;
    write_bytes(s.file("config.txt"), c.config);
    const run_result r = s.run();
    EXPECT_EQ(r.output, std::string("parser<CharT> unmatch tag\n") + c.where) << c.config;
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(read_bytes(s.file("config.txt")), c.config);
  }
}

TEST(Driver, MissingTemplateSettingIsFoundAfterTheEntriesWereRead) {
  site s;
  // Well formed and with the settings needed to read entries, but without <rss>.
  write_bytes(s.file("config.txt"),
              "<config><in>src</in><out>out</out><index>auto</index><home_addr>h/</home_addr>"
              "<site_name>n</site_name><category></category></config>");
  s.write("src/bad.txt", "not an entry\n");
  const run_result r = s.run();
  // Nothing is said of the missing <rss>: the faulty entry ends the run first.
  EXPECT_EQ(r.output_utf8(), "bad syntax, what=not an entry, file=" + s.file("src/bad.txt") + "\n" +
                                 s.file("src/bad.txt") +
                                 ":1: not a directive; here a line must be %entry_name, "
                                 "%entry_time, %entry_category, %title, %rss, %p or %\n");
  EXPECT_EQ(r.exit_status, 1);

  // With the entry gone, the same config.txt gets the run as far as the missing setting.
  std::filesystem::remove(s.file("src/bad.txt"));
  EXPECT_EQ(s.run().output,
            "basic_xml<CharT> search string not found\nconfig.txt: no <rss> setting\n");
}

TEST(Driver, UnknownSettingsSurviveTheWriteBack) {
  site s;
  // A setting the program does not know, with an attribute and escaped brackets, the parts most
  // easily lost when the file is parsed and written again.
  const std::string config = site::default_config("\t<mine a=\"1\">\\<kept\\></mine>\n");
  s.write("config.txt", config);
  const run_result r = s.run();
  EXPECT_EQ(r.exit_status, 0);
  // There is no entry to bring a new category, so the text has to come back the same, backslashes
  // included.
  EXPECT_EQ(s.read("config.txt"), config);
}

}  // namespace
}  // namespace diarygen::testing
