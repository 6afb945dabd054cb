/*
 * Checks the category list, the category pages and the membership test against small hand-made
 * sites. The page tests list their entries newest first, pass them to count_all, and then ask for
 * the list or write the pages; this order matters because list and pages both read names, counts
 * and numbers from run.categories. Pages are written by real jobs into a temporary folder, then
 * read back and compared as bytes. What the jobs report meanwhile is captured, which shows which
 * pages were attempted and in what order.
 */
#include "site/category_pages.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "site_test_support.h"

namespace diarygen {
namespace {

using testing::disk_bytes;
using testing::local_seconds;
using testing::make_entry;
using testing::missing_folder_lines;
using testing::new_file_lines;
using testing::read_bytes;
using testing::site_test;
using testing::temp_dir;
using testing::write_bytes;

// Gives each placeholder a letter of its own, so a mismatch in the expected text shows which value
// went wrong.
const std::wstring kArchive = L"T=<%title>\nN=<%newer_li>|O=<%older_li>\nE=<%entry>\n";
const std::wstring kHeader = L"[<%entry_name>:<%entry_category>]";

// The expected markup of one category, both in the list and inside an entry header. The number
// goes into the address and name is the link text, so item(2, L"B (1)") links the text "B (1)" to
// category2.html.
std::wstring item(int number, const std::wstring& name) {
  return L"<li class=\"category\"><a href=\"http://d.example/category/category" +
         std::to_wstring(number) + L".html\">" + name + L"</a></li>";
}

// What <%entry_name> is expected to give for an entry at path, which is relative to the root of
// the site.
std::wstring link(const std::wstring& path, const std::wstring& name) {
  return L"<a href=\"http://d.example/" + path + L"\">" + name + L"</a>";
}

class CategoryPages : public site_test {
 protected:
  void SetUp() override {
    site_test::SetUp();
    // The category folder is there before a page is written; the test of a missing folder uses a
    // temp_dir of its own instead.
    write_bytes(out_file("category/.keep"), "");
  }
  // The file of a category by its number in run.categories, which is not its place in the sorted
  // list.
  std::string page_file(int number) const {
    return out_file("category/category" + std::to_string(number) + ".html");
  }
  // The run's category pages, with the entries' headers made from header_template.
  void write_pages(const std::wstring& archive_template, const std::wstring& header_template,
                   const std::wstring& out_folder, const entry_list& entries) {
    entry_headers headers(entries);
    // Must come before the jobs run: the page jobs look up the finished headers by entry.
    headers.make(run, header_template, text_encoding::cp932);
    page_jobs jobs;
    add_category_pages(run, archive_template, headers, out_folder, entries, jobs);
    // add_category_pages has only queued the work, and its jobs hold references to headers,
    // entries and run, so they have to finish here, before headers goes out of scope.
    jobs.run(run.threads, run.files, run.report, run.written, nullptr, run.done_with);
  }
};

TEST_F(CategoryPages, ListIsInCodeUnitOrderAndPagesInNumberOrder) {
  // Newest first; counting from the oldest numbers b 0, a 1, B 2.
  const std::vector<entry> entries = {
      make_entry(L"3.html", L"E3", local_seconds(2009, 3, 3), {L"B"}),
      make_entry(L"2.html", L"E2", local_seconds(2009, 3, 2), {L"a", L"b"}),
      make_entry(L"1.html", L"E1", local_seconds(2009, 3, 1), {L"b"}),
  };
  count_all(entries);
  // "B" is U+0042 and sorts before "a", U+0061, so the category with the highest number comes
  // first. b counts two entries, E2 and E1.
  EXPECT_EQ(category_list(run), item(2, L"B (1)") + item(1, L"a (1)") + item(0, L"b (2)"));
  // The report follows the numbers 0, 1, 2, the order in which the pages were added, and not the
  // order of the list.
  EXPECT_EQ(
      testing::captured([&] { write_pages(kArchive, kHeader, out(), entries); }),
      new_file_lines(page_file(0)) + new_file_lines(page_file(1)) + new_file_lines(page_file(2)));
  // E2 stands before E1 because members keep the order of entries. The header of E2 shows both of
  // its categories, also on the page of b.
  EXPECT_EQ(read_bytes(page_file(0)),
            disk_bytes(L"T=カテゴリー b\nN=<!--newer_li-->|O=<!--older_li-->\nE=[" +
                       link(L"2.html", L"E2") + L":" + item(1, L"a") + item(0, L"b") + L"][" +
                       link(L"1.html", L"E1") + L":" + item(0, L"b") + L"]\n"));
  EXPECT_EQ(read_bytes(page_file(1)),
            disk_bytes(L"T=カテゴリー a\nN=<!--newer_li-->|O=<!--older_li-->\nE=[" +
                       link(L"2.html", L"E2") + L":" + item(1, L"a") + item(0, L"b") + L"]\n"));
}

TEST_F(CategoryPages, PageIsCodePage932WithCrLf) {
  // An entry without categories is counted under "未分類", here the first name met, so its page is
  // number 0.
  const std::vector<entry> entries = {make_entry(L"1.html", L"E1", local_seconds(2009, 3, 1))};
  count_all(entries);
  testing::captured([&] { write_pages(L"<%title>\n", L"", out(), entries); });
  // "カテゴリー 未分類" in code page 932.
  EXPECT_EQ(read_bytes(page_file(0)),
            "\x83\x4a\x83\x65\x83\x53\x83\x8a\x81\x5b \x96\xa2\x95\xaa\x97\xde\r\n");
}

TEST_F(CategoryPages, DefaultCategoryPageShowsOnlyEntriesWithoutCategories) {
  const std::vector<entry> entries = {
      make_entry(L"3.html", L"E3", local_seconds(2009, 3, 3)),
      make_entry(L"2.html", L"E2", local_seconds(2009, 3, 2), {L"未分類"}),
      make_entry(L"1.html", L"E1", local_seconds(2009, 3, 1)),
  };
  count_all(entries);
  // The count includes E2, which lists "未分類" by name, while the page below leaves E2 out:
  // entry_in_category accepts that name only for an empty category list.
  EXPECT_EQ(category_list(run), item(0, L"未分類 (3)"));
  testing::captured([&] { write_pages(L"<%entry>", L"<%entry_name>", out(), entries); });
  EXPECT_EQ(read_bytes(page_file(0)), disk_bytes(link(L"3.html", L"E3") + link(L"1.html", L"E1")));
}

TEST_F(CategoryPages, UnusedCategoryHasNoItemAndItsOldPageStays) {
  // Added before the entries are counted, so "gone" takes number 0 and "未分類" gets 1.
  run.categories.add(L"gone", 0);
  write_bytes(page_file(0), "old page");
  const std::vector<entry> entries = {make_entry(L"1.html", L"E1", local_seconds(2009, 3, 1))};
  count_all(entries);
  EXPECT_EQ(category_list(run), item(1, L"未分類 (1)"));
  // One line only: a category without entries gets no job, so its old file is neither rewritten
  // nor removed.
  EXPECT_EQ(testing::captured([&] { write_pages(kArchive, kHeader, out(), entries); }),
            new_file_lines(page_file(1)));
  EXPECT_EQ(read_bytes(page_file(0)), "old page");
}

TEST_F(CategoryPages, NoEntriesGiveAnEmptyListAndNoPage) {
  run.categories.add(L"a", 0);
  EXPECT_EQ(category_list(run), L"");
  // The count is checked before the folder job is added, so not even that job is queued and
  // nothing is reported.
  EXPECT_EQ(testing::captured([&] { write_pages(kArchive, kHeader, out(), {}); }), "");
}

TEST_F(CategoryPages, FormatCharactersInANameAreInterpreted) {
  // In a regular expression replacement "$&" stands for the matched text, here the placeholder
  // being replaced.
  const std::vector<entry> entries = {
      make_entry(L"1.html", L"E1", local_seconds(2009, 3, 1), {L"x$&y"})};
  count_all(entries);
  testing::captured([&] { write_pages(kArchive, kHeader, out(), entries); });
  // The name turns into the placeholder it replaced: the title's, then, inside the header
  // fragment, the category item's.
  EXPECT_EQ(read_bytes(page_file(0)),
            disk_bytes(L"T=カテゴリー x<%title>y\nN=<!--newer_li-->|O=<!--older_li-->\nE=[" +
                       link(L"1.html", L"E1") + L":" + item(0, L"x<%entry_category>y") + L"]\n"));
}

TEST_F(CategoryPages, MissingFolderIsMadeButNotAMissingOutputFolder) {
  temp_dir empty_out;
  const std::vector<entry> entries = {
      make_entry(L"2.html", L"E2", local_seconds(2009, 3, 2), {L"a"}),
      make_entry(L"1.html", L"E1", local_seconds(2009, 3, 1), {L"b"}),
  };
  count_all(entries);
  // The output folder itself is missing, so the category folder cannot be made either, and both
  // pages report it.
  EXPECT_EQ(testing::captured(
                [&] { write_pages(kArchive, kHeader, empty_out.wpath() + L"/out", entries); }),
            missing_folder_lines(empty_out.file("out/category/category0.html")) +
                missing_folder_lines(empty_out.file("out/category/category1.html")));
  EXPECT_FALSE(std::filesystem::exists(empty_out.file("out")));
  // Now the output folder exists and lacks just the category folder, which the first job makes
  // before the pages are written.
  testing::captured([&] { write_pages(kArchive, kHeader, empty_out.wpath(), entries); });
  EXPECT_TRUE(std::filesystem::is_regular_file(empty_out.file("category/category0.html")));
  EXPECT_TRUE(std::filesystem::is_regular_file(empty_out.file("category/category1.html")));
}

TEST_F(CategoryPages, EachPageShowsOnlyTheEntriesOfItsCategory) {
  const std::vector<entry> entries = {
      make_entry(L"2.html", L"E2", local_seconds(2009, 3, 2), {L"a"}),
      make_entry(L"1.html", L"E1", local_seconds(2009, 3, 1), {L"b"}),
  };
  count_all(entries);
  testing::captured([&] { write_pages(L"<%title>|<%entry>", L"<%entry_name>", out(), entries); });
  // Counting from the oldest numbers b 0, a 1.
  EXPECT_EQ(read_bytes(page_file(0)), disk_bytes(L"カテゴリー b|" + link(L"1.html", L"E1")));
  // Page 0 shows the entry at position 1 and page 1 the one at position 0, so mixing up category
  // numbers and entry positions would fail here.
  EXPECT_EQ(read_bytes(page_file(1)), disk_bytes(L"カテゴリー a|" + link(L"2.html", L"E2")));
}

TEST_F(CategoryPages, EntryInCategory) {
  const entry none = make_entry(L"a.html", L"A", 0);
  const entry some = make_entry(L"b.html", L"B", 0, {L"x", L"未分類"});
  EXPECT_TRUE(entry_in_category(none, L"未分類"));
  EXPECT_FALSE(entry_in_category(none, L"x"));
  EXPECT_TRUE(entry_in_category(some, L"x"));
  // Names are compared exactly: upper case or a trailing space makes another name.
  EXPECT_FALSE(entry_in_category(some, L"X"));
  EXPECT_FALSE(entry_in_category(some, L"x "));
  EXPECT_FALSE(entry_in_category(some, L"未分類"));
}

}  // namespace
}  // namespace diarygen
