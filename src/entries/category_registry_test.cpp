/*
 * Exercises the category registry along the path a run takes: names are loaded from a
 * configuration, entries are counted, and the list is saved to a file in a temporary folder. A
 * category's number is its place in the saved list, so the tests mainly check order: loaded names
 * first, then new ones by the oldest entry that has them, and the same numbers again after a
 * reload. The rest cover what a save must not lose: names that need escaping or another encoding,
 * and an edit made to the file in the meantime.
 */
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

// gtest builds a fresh fixture for each test, so the numbers and counts one test registers do not
// reach the next.
class CategoryRegistry : public ::testing::Test {
 protected:
  // What the run prints for saving the registry to file_name.
  std::string saved(config_file& config, const std::wstring& file_name) {
    // Starts false and is set by save; the check below makes this helper fit only for saves where
    // no edit of the file is expected.
    bool kept_an_edit = false;
    const std::string printed = captured([&] {
      // Both sources of output land in the captured text: the lines save reports itself, and the
      // line text_written makes from the outcome save returns.
      report.text_written(file_name,
                          categories.save(files, config, file_name, report, kept_an_edit));
    });
    EXPECT_FALSE(kept_an_edit);
    return printed;
  }

  category_registry categories;
  file_access files;
  console terminal;
  // Declared after terminal because members are initialized in declaration order, and the reporter
  // is constructed from the console.
  reporter report{terminal};
};

basic_xml element(const std::wstring& name, const std::wstring& text) {
  basic_xml node(name);
  node.set_text(text);
  return node;
}

// A configuration root with an in setting and a category element holding items.
config_file config_with(const std::vector<std::wstring>& items) {
  // The category element is placed between in and out, so a save that moved it instead of
  // replacing it where it stands would show in the written text.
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

// Counts entries of these categories as a run does, the first given the oldest.
void count_oldest_first(category_registry& categories,
                        const std::vector<std::vector<std::wstring>>& oldest_first) {
  // count_entries takes the last entry as the oldest, so the list is filled from the back of
  // oldest_first: its first element ends up last and is counted first.
  std::vector<entry> entries;
  for (auto it = oldest_first.rbegin(); it != oldest_first.rend(); ++it) {
    entries.push_back(entry_in(*it));
  }
  job_threads one_thread(1);
  categories.count_entries(entries, one_thread);
}

std::vector<std::wstring> names_of(const std::vector<category_info>& categories) {
  std::vector<std::wstring> names;
  for (const category_info& c : categories) names.push_back(c.name);
  return names;
}

TEST_F(CategoryRegistry, NumbersLoadedNamesInDocumentOrderThenNewOnes) {
  config_file config = config_with({L"food", L"travel", L"food"});
  // load takes the children of category whatever their element name, so misc is registered from an
  // element called other. The second food finds the name already there and uses up no number,
  // which leaves 2 for misc.
  config.tree().child(L"category").add_child(element(L"other", L"misc"));
  categories.load(config);
  // Counted oldest first, as the run does.
  count_oldest_first(categories, {{L"new", L"travel"}, {}, {L"\u672a\u5206\u985e", L"new"}});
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
  // Loading registers with an amount of 0, so food, which no entry has, stays at 0. The last
  // category reaches 2 from two different entries: one without categories, and one that names the
  // same text outright.
  EXPECT_EQ(by_number[0].entry_count, 0);
  EXPECT_EQ(by_number[1].entry_count, 1);
  EXPECT_EQ(by_number[3].entry_count, 2);
  EXPECT_EQ(by_number[4].entry_count, 2);
}

TEST_F(CategoryRegistry, CountedOnThreadsNumbersAsCountedInTurn) {
  // Enough entries for many jobs, whose names first appear in every part of the list, some
  // registered before, some with none.
  std::vector<entry> entries;
  for (int i = 0; i < 6000; ++i) {
    std::vector<std::wstring> names;
    // Cycles through 0 to 4 names per entry: every fifth entry has none, and the last, i = 5999,
    // has exactly one. The steps of 17 keep the names within one entry distinct.
    const int kinds = (i * 7919) % 5;
    for (int k = 0; k < kinds; ++k)
      names.push_back(L"c" + std::to_wstring((i * 31 + k * 17) % 900));
    entries.push_back(entry_in(std::move(names)));
  }
  category_registry one;
  category_registry many;
  const config_file config = config_with({L"c5", L"loaded"});
  one.load(config);
  many.load(config);
  job_threads one_thread(1);
  job_threads eight_threads(8);
  one.count_entries(entries, one_thread);
  many.count_entries(entries, eight_threads);
  const std::vector<category_info> expected = one.by_number();
  const std::vector<category_info> counted = many.by_number();
  ASSERT_EQ(counted.size(), expected.size());
  // Guards against a data set too small to prove anything: the formula reaches all 900 names c0 to
  // c899, which with "loaded" and the uncategorized name makes 902.
  ASSERT_GT(expected.size(), 800u);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(counted[i].name, expected[i].name) << i;
    EXPECT_EQ(counted[i].entry_count, expected[i].entry_count) << expected[i].name;
  }
  // The oldest entry is the last: its names are numbered first after the loaded ones.
  EXPECT_EQ(names_of(expected)[2], entries.back().entry_category.at(0));
}

// A lookup must not register the name it misses: a number handed out here would belong to a
// category that no entry was counted in.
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

// Worked example: U+1F600 becomes the units D83D DE00, and D83D lies between 65E5 and FF41.
// Comparing whole code points would put it last instead. The empty name is a prefix of every
// other, so it comes first.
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
  // An attribute on the old element, there to show that save puts a newly built element in its
  // place and carries nothing over from the old one.
  config.tree().child(L"category").attributes.push_back({L"kind", L"list"});
  categories.load(config);
  count_oldest_first(categories, {{L"food", L"a<b>"}, {}, {L"\u65e5\u8a18"}});

  const std::string written = saved(config, file);
  EXPECT_EQ(written, "fail to open input file, " + dir.file("config.txt") + "\nwrite " +
                         dir.file("config.txt") + "\n");
  const std::wstring expected =
      L"<config>\n"
      L"\t<in>src</in>\n"
      L"\t<category>\n"
      L"\t\t<item>travel</item>\n"
      L"\t\t<item>food</item>\n"
      L"\t\t<item escaped=\"yes\">a\\<b\\></item>\n"
      L"\t\t<item>\u672a\u5206\u985e</item>\n"
      L"\t\t<item>\u65e5\u8a18</item>\n"
      L"\t</category>\n"
      L"\t<out>site</out>\n"
      L"</config>";
  EXPECT_EQ(read_bytes(dir.file("config.txt")), text_to_disk(expected));
  EXPECT_EQ(config.tree().child(L"category").attributes.size(), 0u);

  // The first save also updated the tree in config, so the second serializes to the same text,
  // finds it in the file already and leaves the file alone.
  EXPECT_EQ(saved(config, file), "skip " + dir.file("config.txt") + "\n");
}

// config.txt edited while the run went on: the edit stays, the run's names it lacks come after
// its own list; an edit that cannot be read is left as it is and ends the run.
TEST_F(CategoryRegistry, EditSavedWhileTheRunWentOnIsKept) {
  temp_dir dir;
  const std::wstring file = dir.wfile("config.txt");
  const std::string read = text_to_disk(
      L"<config>\n\t<site_name>Old</site_name>\n\t<category>\n\t\t<item>a</item>\n"
      L"\t</category>\n</config>");
  write_bytes(dir.file("config.txt"), read);
  // of_bytes rather than config_with: save looks for an edit only when the configuration still
  // holds the bytes it was read from.
  config_file config = config_file::of_bytes(read);
  categories.load(config);
  count_oldest_first(categories, {{L"a", L"new"}});

  const std::wstring edit =
      L"<config>\n\t<site_name>New</site_name>\n\t<category>\n\t\t<item>"
      L"mine</item>\n\t\t<item>a</item>\n\t</category>\n</config>";
  // The edit puts mine ahead of a, so a moves from number 0 to 1 for the next run. The list in the
  // file wins over the numbers of this run, and only new is appended.
  write_bytes(dir.file("config.txt"), text_to_disk(edit));
  bool kept_an_edit = false;
  captured([&] {
    report.text_written(file, categories.save(files, config, file, report, kept_an_edit));
  });
  EXPECT_TRUE(kept_an_edit);
  EXPECT_EQ(read_bytes(dir.file("config.txt")),
            text_to_disk(L"<config>\n\t<site_name>New</site_name>\n\t<category>\n\t\t<item>mine"
                         L"</item>\n\t\t<item>a</item>\n\t\t<item>new</item>\n\t</category>\n"
                         L"</config>"));

  const std::string broken = "<config><category><item>x</category></config>";
  write_bytes(dir.file("config.txt"), broken);
  try {
    // The file is read again and parsed before anything is written, so the error leaves save with
    // the broken text still in place.
    categories.save(files, config, file, report, kept_an_edit);
    ADD_FAILURE() << "no error for an edit that does not parse";
  } catch (const run_error& e) {
    EXPECT_EQ(
        e.lines(),
        (std::vector<std::wstring>{
            file + L" changed while the run went on and cannot be read now: it is kept as "
                   L"it is, without this run's new categories",
            L"config.txt:1: not well formed: </config> expected before the end of the text"}));
  }
  EXPECT_EQ(read_bytes(dir.file("config.txt")), broken);
}

// Every name reads back as it was saved, and so keeps its number and page: brackets and a
// backslash at the end are written escaped; names in the form config.txt reads are written as
// they are; a name code page 932 cannot keep turns the file to UTF-8, with the byte-order mark.
TEST_F(CategoryRegistry, EveryNameReadsBackAsItWasSaved) {
  const std::vector<std::wstring> names = {
      L"C++ <3",    L"a\\b",   L"ends in \\", L"\\\\",   L"<>",         L"x\\<y", L"\u65e5\u8a18",
      L"caf\u00e9", L"\u301c", L"\u00a5",     L"\u2014", L"\U0001F600", L"plain"};
  for (const bool utf8 : {false, true}) {
    temp_dir dir;
    const std::wstring file = dir.wfile("config.txt");
    config_file config(config_with({}).tree(), utf8 ? text_encoding::utf8 : text_encoding::cp932);
    category_registry saving;
    for (const std::wstring& name : names) saving.add(name, 1);
    bool kept_an_edit = false;
    const std::string printed = captured(
        [&] { report.text_written(file, saving.save(files, config, file, report, kept_an_edit)); });
    // A file read in code page 932 turns to UTF-8 with the byte-order mark, and says so.
    EXPECT_EQ(printed.find("config.txt is written in UTF-8 from now on") != std::string::npos,
              !utf8)
        << printed;
    // The mark is expected only after a switch from code page 932; a file that was UTF-8 without
    // it stays without it.
    EXPECT_EQ(read_bytes(dir.file("config.txt")).rfind("\xef\xbb\xbf", 0) == 0, !utf8);
    const config_file again = config_file::of_bytes(read_bytes(dir.file("config.txt")));
    category_registry next_run;
    next_run.load(again);
    EXPECT_EQ(names_of(next_run.by_number()), names);
  }
  // Names code page 932 keeps leave the file in code page 932.
  temp_dir dir;
  config_file config = config_with({});
  category_registry saving;
  saving.add(L"\u65e5\u8a18", 1);
  // Escaping and encoding are separate matters: this name needs backslashes, yet all its
  // characters fit code page 932, so the file must not switch.
  saving.add(L"a<b", 1);
  bool kept_an_edit = false;
  captured([&] { saving.save(files, config, dir.wfile("config.txt"), report, kept_an_edit); });
  category_registry next_run;
  next_run.load(config_file::of_bytes(read_bytes(dir.file("config.txt"))));
  EXPECT_EQ(names_of(next_run.by_number()), (std::vector<std::wstring>{L"\u65e5\u8a18", L"a<b"}));
  EXPECT_EQ(config_file::of_bytes(read_bytes(dir.file("config.txt"))).encoding(),
            text_encoding::cp932);
}

TEST_F(CategoryRegistry, SavedListNumbersTheSameInTheNextRun) {
  temp_dir dir;
  // These bytes are no configuration, but config was built in memory and has no source bytes to
  // compare, so save takes them for no edit and simply replaces them.
  write_bytes(dir.file("config.txt"), "old");
  config_file config = config_with({});
  categories.load(config);
  count_oldest_first(categories, {{L"travel"}, {L"food"}});
  saved(config, dir.wfile("config.txt"));

  category_registry next_run;
  // Loads from the same config object, not from the file: save has put the new list into its tree,
  // so travel and food come back as 0 and 1 and sea gets the next free number, 2.
  next_run.load(config);
  count_oldest_first(next_run, {{L"sea"}});
  EXPECT_EQ(next_run.number(L"travel"), 0);
  EXPECT_EQ(next_run.number(L"food"), 1);
  EXPECT_EQ(next_run.number(L"sea"), 2);
}

}  // namespace
}  // namespace diarygen
