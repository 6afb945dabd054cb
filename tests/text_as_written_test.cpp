// Ordinary text comes out as written, on the real binary: category names keep their number and
// page from run to run, whatever characters they hold; values inserted exactly as written when
// config.txt says so; a warning where a format sequence would eat a price or a path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site_fixture.h"
#include "temp_dir.h"
#include "text_helpers.h"

namespace diarygen::testing {
namespace {

// An entry file's text (UTF-8 source, written in UTF-8, read so for its Japanese) with one
// category.
std::string entry_in(const std::string& name, const std::string& category, int day) {
  return "%entry_name\n" + name + "\n%entry_time\n2009.03." + (day < 10 ? "0" : "") +
         std::to_string(day) + ".12.00.00\n%entry_category\n" + category + "\n%p\n日記 " + name +
         "\n%p\n";
}

// Category names that config.txt could not hold as they are: brackets, a backslash at the end,
// characters code page 932 maps to another one or cannot hold at all.
TEST(TextAsWritten, CategoryNamesKeepTheirNumberAndPage) {
  const std::vector<std::string> names = {"C++ <3",  "旅〜京都", "café", "ends ¥",
                                          "em—dash", "a\\b",     "😀"};
  site s;
  for (size_t i = 0; i < names.size(); ++i) {
    s.write_utf8("src/e" + std::to_string(i) + ".txt",
                 entry_in("e" + std::to_string(i), names[i], static_cast<int>(i) + 1));
  }
  const run_result first = s.run();
  ASSERT_EQ(first.exit_status, 0) << first.output;
  EXPECT_TRUE(contains(first.output, "config.txt is written in UTF-8 from now on")) << first.output;
  const std::string config = read_bytes(s.file("config.txt"));
  const auto pages = tree_below(s.file("out/category"));
  EXPECT_EQ(pages.size(), names.size());

  const run_result second = s.run();
  ASSERT_EQ(second.exit_status, 0) << second.output;
  EXPECT_TRUE(contains(second.output, "skip config.txt\n")) << second.output;
  EXPECT_FALSE(contains(second.output, "written in UTF-8 from now on")) << second.output;
  EXPECT_EQ(read_bytes(s.file("config.txt")), config);
  EXPECT_EQ(tree_below(s.file("out/category")), pages) << "every category kept its number";
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(contains(s.read_utf8("out/category/category" + std::to_string(i) + ".html"),
                         "e" + std::to_string(i)))
        << names[i];
  }
}

// With <formats>off</formats> every value is inserted exactly as written, in code page 932 (the
// yen sign is the backslash byte) and in UTF-8 alike.
TEST(TextAsWritten, FormatsOffInsertsValuesAsWritten) {
  struct value_case {
    const char* name;
    std::string text;  // an entry's paragraph, and its title
  };
  // The yen sign of a code page 932 file is its backslash byte.
  const value_case cases[] = {
      {"prices", "Paid $5 for $0.50 and $&"},
      {"a path", "C:\\temp\\notes \\n \\U"},
      {"yen signs", "本を\\1,500で買った。半額は\\750。"},
      {"placeholders", "$`$'${^MATCH}\\x41"},
  };
  for (const bool utf8 : {false, true}) {
    for (const value_case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (utf8 ? " in UTF-8" : " in code page 932"));
      site s;
      s.write("config.txt", site::default_config("\t<formats>off</formats>\n"));
      const std::string entry = "%entry_name\n" + c.text + "\n%p\n" + c.text + "\n%p\n";
      if (utf8) {
        s.write_utf8("src/a.txt", entry + "%p\n日記\n%p\n");
      } else {
        s.write("src/a.txt", entry);
      }
      const run_result r = s.run();
      ASSERT_EQ(r.exit_status, 0) << r.output;
      EXPECT_FALSE(contains(r.output, "warning")) << r.output;
      const std::string page = s.read("out/a.html");
      EXPECT_TRUE(contains(page, "<p>" + c.text + "</p>")) << page;
      EXPECT_TRUE(contains(page, "[<a href=\"http://example.org/a.html\">" + c.text + "</a>]"))
          << page;
    }
  }
}

// Read as formats (the default), a line whose format sequences would eat a price or a path is
// warned of, once per entry with its first line; the run still ends as a success.
TEST(TextAsWritten, PricesAndPathsReadAsFormatsAreWarnedOf) {
  struct warning_case {
    const char* text;
    const char* word;  // the word the warning quotes, "" for none
  };
  const warning_case cases[] = {
      {"Paid $5 today", "$5"},
      {"Paid $$5 today", ""},
      {"Paid $$$5 today", "$$$5"},
      {"saved in C:\\temp\\notes", "C:\\temp\\notes"},
      {"a line\\nbreak", ""},
      {"one \\\\1 stays", ""},
      {"\\1,500 for a book", "\\1,500"},
      {"$& and $PREMATCH", ""},
  };
  for (const warning_case& c : cases) {
    SCOPED_TRACE(c.text);
    site s;
    s.write("src/a.txt", std::string("%entry_name\nA\n%p\nfirst line\n") + c.text + "\n%p\n%p\n" +
                             c.text + "\n%p\n");
    const run_result r = s.run();
    EXPECT_EQ(r.exit_status, 0);
    const std::string warning = "warning: " + s.file("src/a.txt") + ":5: \"" + c.word +
                                "\" is read as a format and changes; write $$ for a \"$\" and two "
                                "backslashes (yen signs) for one, or set <formats>off</formats> in "
                                "config.txt (1 more lines of this entry)\n";
    if (std::string(c.word).empty()) {
      EXPECT_FALSE(contains(r.output, "warning")) << r.output;
    } else {
      EXPECT_TRUE(contains(r.output, warning)) << r.output;
    }
  }
}

TEST(TextAsWritten, FormatsSettingOtherThanReadOrOffIsWarnedOf) {
  site s;
  s.write("config.txt", site::default_config("\t<formats>Off</formats>\n"));
  s.write("src/a.txt", "%entry_name\n$5\n");
  const run_result r = s.run();
  EXPECT_TRUE(contains(r.output,
                       "warning: config.txt: <formats>Off</formats> is neither read nor "
                       "off: values are read as formats\n"))
      << r.output;
  EXPECT_FALSE(contains(s.read("out/a.html"), "$5"));
}

}  // namespace
}  // namespace diarygen::testing
