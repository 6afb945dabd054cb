/*
 * Checks how prepare_templates fills the shared placeholders of the entry and archive templates,
 * and how newli_count reads its number. A fixture writes small template files into a test folder,
 * count_all enters the entries into the run's registry, and prepare_templates then reads the files
 * and returns their filled texts. The counting has to come first, since the category and month
 * lists show its totals. The remaining tests cover the order of the filling steps, an unreadable
 * template and an absent setting.
 */
#include "site/templates.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <utility>

#include "site_test_support.h"
#include "text/run_error.h"

namespace diarygen {
namespace {

using testing::disk_bytes;
using testing::kWaitedOnEmptyInput;
using testing::local_seconds;
using testing::make_entry;
using testing::site_test;
using testing::write_bytes;

// Builds the configuration in memory, one child element for each pair, so a test can change or
// drop a setting without writing a configuration file.
config_file config_of(const std::vector<std::pair<std::wstring, std::wstring>>& settings) {
  basic_xml config(L"config");
  for (const auto& [key, value] : settings) {
    basic_xml child(key);
    child.set_text(value);
    config.add_child(std::move(child));
  }
  return config_file(std::move(config));
}

// The order matters: tests change the author as index 1 and newli_size as index 2.
const std::vector<std::pair<std::wstring, std::wstring>> kSettings = {
    {L"rss", L"rss.xml"}, {L"author", L"著者"}, {L"newli_size", L"1"}};

// <%title> is there to show that a placeholder belonging to a single page passes through unfilled.
const std::wstring kCommon =
    L"R=<%rss>|S=<%site_name>|H=<%home_addr>|A=<%author>\nC=<%category_li>\nM=<%month_li>\n"
    L"N=<%new_li>\nT=<%title>\n";

class Templates : public site_test {
 protected:
  // The base set-up must run before enter_dir. The templates are then found by bare names such as
  // entry.html, as the expected error messages show.
  void SetUp() override {
    site_test::SetUp();
    enter_dir();
  }
  void write_template(const std::string& name, const std::wstring& text) {
    write_bytes(dir.file(name), disk_bytes(text));
  }
  // The different first words let a test notice if the two texts were swapped.
  void write_all(const std::wstring& common, const std::wstring& header) {
    write_template("entry.html", L"entry " + common);
    write_template("archive.html", L"archive " + common);
    write_template("header.html", header);
  }

  // Newest first, the order the expected lists follow. The second entry has no category, so it is
  // counted under 未分類.
  const std::vector<entry> entries = {
      make_entry(L"b.html", L"B", local_seconds(2009, 3, 2), {L"旅"}),
      make_entry(L"a.html", L"A", local_seconds(2009, 2, 1)),
  };
};

TEST_F(Templates, FillsTheCommonPlaceholdersOfEntryAndArchiveTemplates) {
  write_all(kCommon, L"<%site_name><%entry_name>\n");
  count_all(entries);
  templates t;
  EXPECT_EQ(testing::captured([&] { t = prepare_templates(run, config_of(kSettings), entries); }),
            "");
  const std::wstring filled =
      L"R=http://d.example/rss.xml|S=Diary|H=http://d.example/|A=著者\n"
      L"C=<li class=\"category\"><a href=\"http://d.example/category/category1.html\">旅 (1)"
      L"</a></li><li class=\"category\"><a href=\"http://d.example/category/category0.html\">"
      L"未分類 (1)</a></li>\n"
      L"M=<li class=\"month\"><a href=\"http://d.example/month/2009.3.html\">2009年3月 (1)</a>"
      L"</li><li class=\"month\"><a href=\"http://d.example/month/2009.2.html\">2009年2月 (1)"
      L"</a></li>\n"
      L"N=<li class=\"new\"><a href=\"http://d.example/b.html\">B</a> (03/02)</li>\n"
      L"T=<%title>\n";
  EXPECT_EQ(t.entry->text, L"entry " + filled);
  EXPECT_EQ(t.archive->text, L"archive " + filled);
  // The header comes back unfilled, even <%site_name>, which the other two templates have
  // replaced.
  EXPECT_EQ(t.header->text, L"<%site_name><%entry_name>\n");
}

// The filling steps run one after another over the whole text, so a value may itself hold a
// placeholder. <%home_addr> inside the site name is filled by a later step, while <%rss> stays
// because its step has already passed. In the category name, $& stands for the matched text, so
// x$&y becomes x<%category_li>y, and that is not filled again.
TEST_F(Templates, LaterStepsFillPlaceholdersInsideEarlierValues) {
  write_all(L"<%site_name>|<%author>|<%category_li>", L"");
  run.settings.site_name = L"<%home_addr> <%rss>";
  auto settings = kSettings;
  settings[1].second = L"by <%new_li>";
  const std::vector<entry> one = {
      make_entry(L"a.html", L"A", local_seconds(2009, 3, 2), {L"x$&y"})};
  count_all(one);
  templates t;
  testing::captured([&] { t = prepare_templates(run, config_of(settings), one); });
  EXPECT_EQ(t.entry->text,
            L"entry http://d.example/ <%rss>|by <li class=\"new\"><a href=\"http://d.example/"
            L"a.html\">A</a> (03/02)</li>|<li class=\"category\"><a href=\"http://d.example/"
            L"category/category0.html\">x<%category_li>y (1)</a></li>");
}

// The setting is an upper limit: 12items reads as 12, yet the list ends after the two entries
// there are. Text without a leading number gives an empty list.
TEST_F(Templates, NewliSizeCountsTheNewEntries) {
  write_all(L"<%new_li>", L"");
  count_all(entries);
  const std::wstring b =
      L"<li class=\"new\"><a href=\"http://d.example/b.html\">B</a> (03/02)</li>";
  const std::wstring a =
      L"<li class=\"new\"><a href=\"http://d.example/a.html\">A</a> (02/01)</li>";
  const struct {
    const wchar_t* newli_size;
    std::wstring list;
  } cases[] = {{L"0", L""}, {L"  1", b}, {L"2", b + a}, {L"12items", b + a}, {L"many", L""}};
  for (const auto& c : cases) {
    auto settings = kSettings;
    settings[2].second = c.newli_size;
    templates t;
    testing::captured([&] { t = prepare_templates(run, config_of(settings), entries); });
    EXPECT_EQ(t.archive->text, L"archive " + c.list) << c.newli_size;
  }
}

// Leading white space, including the ideographic space U+3000, and a plus sign are skipped, and
// reading stops at the first non-digit. A minus sign or no digits gives 0. Values too large stay
// at the maximum: 4294967296 is one more than 32 bits hold, so it gives 4294967295.
TEST_F(Templates, NewliCountReadsLeadingDigits) {
  constexpr std::uint32_t kMost = std::numeric_limits<std::uint32_t>::max();
  const struct {
    const wchar_t* text;
    std::uint32_t count;
  } cases[] = {
      {L"0", 0},
      {L"5", 5},
      {L" \t\n5", 5},
      {L"\u30005", 5},
      {L"12abc", 12},
      {L"+3", 3},
      {L"", 0},
      {L"   ", 0},
      {L"abc", 0},
      {L"-3", 0},
      {L"4294967295", kMost},
      {L"4294967296", kMost},
      {L"99999999999999999999999", kMost},
  };
  for (const auto& c : cases) EXPECT_EQ(newli_count(c.text), c.count) << c.text;
}

// An unreadable template does not stop the others: archive.html is still filled, both failures are
// reported in turn, and the run counts as failed.
TEST_F(Templates, MissingTemplateIsReportedAndNone) {
  write_template("archive.html", L"<%site_name>");
  count_all(entries);
  templates t;
  EXPECT_EQ(testing::captured([&] { t = prepare_templates(run, config_of(kSettings), entries); }),
            "fail to open input file, entry.html\nentry.html: No such file or directory" +
                kWaitedOnEmptyInput +
                "fail to open input file, header.html\nheader.html: No such file or directory" +
                kWaitedOnEmptyInput);
  EXPECT_FALSE(t.entry);
  EXPECT_EQ(t.archive->text, L"Diary");
  EXPECT_FALSE(t.header);
  EXPECT_TRUE(report.run_failed());
}

// Leaves out one setting per round. The error carries the failed search first, then the line
// naming the absent setting.
TEST_F(Templates, MissingSettingThrows) {
  write_all(kCommon, L"");
  count_all(entries);
  for (size_t missing = 0; missing < kSettings.size(); ++missing) {
    auto settings = kSettings;
    settings.erase(settings.begin() + static_cast<std::ptrdiff_t>(missing));
    try {
      testing::captured([&] { prepare_templates(run, config_of(settings), entries); });
      // Reached when nothing was thrown; without it such a round would pass unnoticed.
      ADD_FAILURE() << "no error without " << kSettings[missing].first;
    } catch (const run_error& e) {
      EXPECT_EQ(e.lines(), (std::vector<std::wstring>{
                               L"basic_xml<CharT> search string not found",
                               L"config.txt: no <" + kSettings[missing].first + L"> setting"}));
    }
  }
}

}  // namespace
}  // namespace diarygen
