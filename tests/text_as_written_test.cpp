// Ordinary text comes out as written, on the real binary: category names keep their number and
// page from run to run, whatever characters they hold; values inserted exactly as written when
// config.txt says so; a warning where a format sequence would eat a price or a path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site_fixture.h"

namespace diarygen::testing {
namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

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

}  // namespace
}  // namespace diarygen::testing
