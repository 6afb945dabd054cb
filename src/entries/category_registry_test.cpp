#include "entries/category_registry.h"

#include <gtest/gtest.h>

#include "capture.h"
#include "host/console.h"
#include "host/reporter.h"
#include "temp_dir.h"
#include "text/codec.h"
#include "text/run_error.h"
#include "time_zone.h"

namespace diarygen {
namespace {

using testing::captured;
using testing::read_bytes;
using testing::temp_dir;
using testing::write_bytes;

class CategoryRegistry : public ::testing::Test {
 protected:
  // What the run prints for saving the registry to file_name.
  std::string saved(config_file& config, const std::wstring& file_name) {
    return captured([&] { report.text_written(file_name, categories.save(config, file_name)); });
  }

  category_registry categories;
  console terminal;
  reporter report{terminal};
};

basic_xml element(const std::wstring& name, const std::wstring& text) {
  basic_xml node(name);
  node.set_text(text);
  return node;
}

// A configuration root with an in setting and a category element holding items.
config_file config_with(const std::vector<std::wstring>& items) {
  basic_xml category(L"category");
  for (const std::wstring& item : items) category.add_child(element(L"item", item));
  basic_xml config(L"config");
  config.add_child(element(L"in", L"src"));
  config.add_child(category);
  config.add_child(element(L"out", L"site"));
  return config_file(std::move(config));
}

entry entry_in(std::vector<std::wstring> categories) {
  entry e;
  e.entry_path = L"a.html";
  e.entry_category = std::move(categories);
  return e;
}

std::vector<std::wstring> names_of(const std::vector<category_info>& categories) {
  std::vector<std::wstring> names;
  for (const category_info& c : categories) names.push_back(c.name);
  return names;
}

TEST_F(CategoryRegistry, NumbersLoadedNamesInDocumentOrderThenNewOnes) {
  config_file config = config_with({L"food", L"travel", L"food"});
  config.tree().child(L"category").add_child(element(L"other", L"misc"));
  categories.load(config);
  // Counted oldest first, as the run does.
  categories.count_entry(entry_in({L"new", L"travel"}));
  categories.count_entry(entry_in({}));
  categories.count_entry(entry_in({L"\u672a\u5206\u985e", L"new"}));
  EXPECT_EQ(categories.number(L"food"), 0);
  EXPECT_EQ(categories.number(L"travel"), 1);
  EXPECT_EQ(categories.number(L"misc"), 2);
  EXPECT_EQ(categories.number(L"new"), 3);
  EXPECT_EQ(categories.number(kUncategorized), 4);
  EXPECT_EQ(std::wstring(kUncategorized), L"\u672a\u5206\u985e");

  const std::vector<category_info> by_number = categories.by_number();
  ASSERT_EQ(by_number.size(), 5u);
  for (std::size_t i = 0; i < by_number.size(); ++i) EXPECT_EQ(by_number[i].number, int(i));
  EXPECT_EQ(names_of(by_number),
            (std::vector<std::wstring>{L"food", L"travel", L"misc", L"new", kUncategorized}));
  EXPECT_EQ(by_number[0].entry_count, 0);
  EXPECT_EQ(by_number[1].entry_count, 1);
  EXPECT_EQ(by_number[3].entry_count, 2);
  EXPECT_EQ(by_number[4].entry_count, 2);
}

TEST_F(CategoryRegistry, UnknownNameEndsTheRun) {
  categories.add(L"known", 0);
  try {
    categories.number(L"unknown");
    FAIL() << "no exception";
  } catch (const run_error& e) {
    EXPECT_EQ(e.lines(), std::vector<std::wstring>{L"Unable to find key in unordered_map."});
  }
}

TEST_F(CategoryRegistry, MissingCategoryElementFailsTheLookupSayingWhy) {
  basic_xml config(L"config");
  config.add_child(element(L"in", L"src"));
  try {
    categories.load(config_file(std::move(config)));
    FAIL() << "no exception";
  } catch (const run_error& e) {
    EXPECT_EQ(e.lines(), (std::vector<std::wstring>{L"basic_xml<CharT> search string not found",
                                                    L"config.txt: no <category> setting"}));
  }
}

TEST_F(CategoryRegistry, ByNameOrdersCodeUnitsAsUnsignedPrefixFirst) {
  for (const wchar_t* name : {L"b", L"\uff41", L"ab", L"a", L"", L"B", L"\U0001F600", L"\u65e5"}) {
    categories.add(name, 1);
  }
  // A character beyond U+FFFF sorts as its surrogate pair, before U+E000 to U+FFFF.
  EXPECT_EQ(names_of(categories.by_name()),
            (std::vector<std::wstring>{L"", L"B", L"a", L"ab", L"b", L"\u65e5", L"\U0001F600",
                                       L"\uff41"}));
}

TEST_F(CategoryRegistry, SaveReplacesCategoryElementInPlaceAndSkipsWhenUnchanged) {
  temp_dir dir;
  const std::wstring file = dir.wfile("config.txt");
  config_file config = config_with({L"travel", L"travel"});
  config.tree().child(L"category").attributes.push_back({L"kind", L"list"});
  categories.load(config);
  categories.count_entry(entry_in({L"food", L"a<b>"}));
  categories.count_entry(entry_in({}));
  categories.count_entry(entry_in({L"\u65e5\u8a18"}));

  const std::string written = saved(config, file);
  EXPECT_EQ(written, "fail to open input file, " + dir.file("config.txt") + "\nwrite " +
                         dir.file("config.txt") + "\n");
  const std::wstring expected =
      L"<config>\n"
      L"\t<in>src</in>\n"
      L"\t<category>\n"
      L"\t\t<item>travel</item>\n"
      L"\t\t<item>food</item>\n"
      L"\t\t<item>a\\b\\\\</item>\n"
      L"\t\t<item>\u672a\u5206\u985e</item>\n"
      L"\t\t<item>\u65e5\u8a18</item>\n"
      L"\t</category>\n"
      L"\t<out>site</out>\n"
      L"</config>";
  EXPECT_EQ(read_bytes(dir.file("config.txt")), text_to_disk(expected));
  EXPECT_EQ(config.tree().child(L"category").attributes.size(), 0u);

  EXPECT_EQ(saved(config, file), "skip " + dir.file("config.txt") + "\n");
}

TEST_F(CategoryRegistry, SavedListNumbersTheSameInTheNextRun) {
  temp_dir dir;
  write_bytes(dir.file("config.txt"), "old");
  config_file config = config_with({});
  categories.load(config);
  categories.count_entry(entry_in({L"travel"}));
  categories.count_entry(entry_in({L"food"}));
  saved(config, dir.wfile("config.txt"));

  category_registry next_run;
  next_run.load(config);
  next_run.count_entry(entry_in({L"sea"}));
  EXPECT_EQ(next_run.number(L"travel"), 0);
  EXPECT_EQ(next_run.number(L"food"), 1);
  EXPECT_EQ(next_run.number(L"sea"), 2);
}

}  // namespace
}  // namespace diarygen
