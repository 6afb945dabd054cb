/*
 * Checks the month list and the month pages against whole expected texts: the markup, the bytes on
 * disk and the lines reported while writing. The fixture queues the page jobs and runs them at
 * once, so a test can read the files as soon as write_pages returns. Entry lists are given newest
 * first, since a run is made of neighbours in the list.
 */
#include "site/month_pages.h"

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

// Every placeholder of the archive page is labelled, so the expected bytes show which one a value
// went to, or that it was emptied.
const std::wstring kArchive = L"T=<%title>\nN=<%newer_li>|O=<%older_li>\nE=<%entry>\n";
const std::wstring kHeader = L"[<%entry_name>]";

// The expected list item; address is the part after "month/".
std::wstring item(const std::wstring& address, const std::wstring& text) {
  return L"<li class=\"month\"><a href=\"http://d.example/month/" + address + L"\">" + text +
         L"</a></li>";
}

// The expected fragment of kHeader, brackets included, for the entry at path.
std::wstring link(const std::wstring& path, const std::wstring& name) {
  return L"[<a href=\"http://d.example/" + path + L"\">" + name + L"</a>]";
}

class MonthPages : public site_test {
 protected:
  // The file put into month makes the folder exist beforehand, so tests that write to out() see
  // the plain case; the missing folder has a test of its own.
  void SetUp() override {
    site_test::SetUp();
    write_bytes(out_file("month/.keep"), "");
    // Header fragments link to the category of these entries.
    run.categories.add(kUncategorized, 0);
  }
  // The run's month pages, with the entries' headers made from header_template.
  void write_pages(const std::wstring& archive_template, const std::wstring& header_template,
                   const std::wstring& out_folder, const entry_list& entries) {
    // The header fragments must be made before the page jobs run, because the jobs insert them.
    // headers is declared before jobs and jobs.run is called here, so what the jobs refer to is
    // still alive.
    entry_headers headers(entries);
    headers.make(run, header_template, text_encoding::cp932);
    page_jobs jobs;
    add_month_pages(run, archive_template, headers, out_folder, entries, jobs);
    jobs.run(run.threads, run.files, run.report, run.written, nullptr, run.done_with);
  }
};

TEST_F(MonthPages, ItemShowsYearMonthAndCount) {
  EXPECT_EQ(month_item(run.settings, 2009, 3, 12), item(L"2009.3.html", L"2009年3月 (12)"));
}

// The first and the last second of March belong to March, so three entries form one run and the
// February entry the other. Items and report lines both follow list order.
TEST_F(MonthPages, RunsOfOneMonthGiveOneItemAndOnePage) {
  const std::vector<entry> entries = {
      make_entry(L"d.html", L"D", local_seconds(2009, 3, 31, 23, 59, 59)),
      make_entry(L"c.html", L"C", local_seconds(2009, 3, 15)),
      make_entry(L"b.html", L"B", local_seconds(2009, 3, 1, 0, 0, 0)),
      make_entry(L"a.html", L"A", local_seconds(2009, 2, 28)),
  };
  EXPECT_EQ(month_list(run.settings, entries),
            item(L"2009.3.html", L"2009年3月 (3)") + item(L"2009.2.html", L"2009年2月 (1)"));
  const std::string march = out_file("month/2009.3.html");
  const std::string february = out_file("month/2009.2.html");
  EXPECT_EQ(testing::captured([&] { write_pages(kArchive, kHeader, out(), entries); }),
            new_file_lines(march) + new_file_lines(february));
  EXPECT_EQ(read_bytes(march),
            disk_bytes(L"T=2009年3月　アーカイブ\nN=|O=\nE=" + link(L"d.html", L"D") +
                       link(L"c.html", L"C") + link(L"b.html", L"B") + L"\n"));
  EXPECT_EQ(read_bytes(february),
            disk_bytes(L"T=2009年2月　アーカイブ\nN=|O=\nE=" + link(L"a.html", L"A") + L"\n"));
}

// The two entries are neighbours with the same month number, so only comparing the year keeps them
// from counting as one run of 2.
TEST_F(MonthPages, SameMonthOfTwoYearsIsTwoRuns) {
  const std::vector<entry> entries = {
      make_entry(L"b.html", L"B", local_seconds(2009, 3, 1)),
      make_entry(L"a.html", L"A", local_seconds(2008, 3, 1)),
  };
  EXPECT_EQ(month_list(run.settings, entries),
            item(L"2009.3.html", L"2009年3月 (1)") + item(L"2008.3.html", L"2008年3月 (1)"));
  EXPECT_EQ(testing::captured([&] { write_pages(kArchive, kHeader, out(), entries); }),
            new_file_lines(out_file("month/2009.3.html")) +
                new_file_lines(out_file("month/2008.3.html")));
}

TEST_F(MonthPages, MonthComesFromLocalTime) {
  // In this notation the number is what must be added to local time to get UTC, so JST-9 is nine
  // hours ahead of it.
  testing::set_time_zone("JST-9");
  // 2009-02-28 16:00 UTC is 2009-03-01 01:00 in Japan.
  const std::vector<entry> entries = {make_entry(L"a.html", L"A", 1235836800)};
  EXPECT_EQ(month_list(run.settings, entries), item(L"2009.3.html", L"2009年3月 (1)"));
}

// No report line may appear at all: with an empty list neither a page nor the folder is queued.
TEST_F(MonthPages, EmptyListGivesNoItemAndNoPage) {
  EXPECT_EQ(month_list(run.settings, {}), L"");
  EXPECT_EQ(testing::captured([&] { write_pages(kArchive, kHeader, out(), {}); }), "");
}

// The template is the bare placeholder, so the files hold nothing but fragments. An entry taken by
// both runs, or by neither, would show in the bytes at the border between C, B and A.
TEST_F(MonthPages, EachPageEndsWhereTheNextRunStarts) {
  const std::vector<entry> entries = {
      make_entry(L"c.html", L"C", local_seconds(2009, 3, 2)),
      make_entry(L"b.html", L"B", local_seconds(2009, 3, 1)),
      make_entry(L"a.html", L"A", local_seconds(2009, 2, 1)),
  };
  const std::string march = out_file("month/2009.3.html");
  const std::string february = out_file("month/2009.2.html");
  EXPECT_EQ(testing::captured([&] { write_pages(L"<%entry>", kHeader, out(), entries); }),
            new_file_lines(march) + new_file_lines(february));
  EXPECT_EQ(read_bytes(march), disk_bytes(link(L"c.html", L"C") + link(L"b.html", L"B")));
  EXPECT_EQ(read_bytes(february), disk_bytes(link(L"a.html", L"A")));
}

// The month folder is made only below an output folder that exists. First the output folder is
// missing: each page is reported and nothing is created. Then it exists and only month is missing,
// so both pages get written.
TEST_F(MonthPages, MissingFolderIsMadeButNotAMissingOutputFolder) {
  temp_dir empty_out;
  const std::vector<entry> entries = {
      make_entry(L"b.html", L"B", local_seconds(2009, 3, 1)),
      make_entry(L"a.html", L"A", local_seconds(2009, 2, 1)),
  };
  EXPECT_EQ(testing::captured(
                [&] { write_pages(kArchive, kHeader, empty_out.wpath() + L"/out", entries); }),
            missing_folder_lines(empty_out.file("out/month/2009.3.html")) +
                missing_folder_lines(empty_out.file("out/month/2009.2.html")));
  EXPECT_FALSE(std::filesystem::exists(empty_out.file("out")));
  // The report is captured just to keep it out of the test output; the files are what counts here.
  testing::captured([&] { write_pages(kArchive, kHeader, empty_out.wpath(), entries); });
  EXPECT_TRUE(std::filesystem::is_regular_file(empty_out.file("month/2009.3.html")));
  EXPECT_TRUE(std::filesystem::is_regular_file(empty_out.file("month/2009.2.html")));
}

// The entry name passes through two replacements, first into the header fragment and then, as part
// of it, into the page: "x$$y" becomes "x$y" and must come out of the second as "x$y".
TEST_F(MonthPages, HeaderFragmentsAreFormattedAgainOnThePage) {
  const std::vector<entry> entries = {make_entry(L"a.html", L"x$$y", local_seconds(2009, 3, 1))};
  testing::captured([&] { write_pages(L"<%entry>", L"<%entry_name>", out(), entries); });
  // "$$" is one "$" in the fragment, and that lone "$" stays one on the page.
  EXPECT_EQ(read_bytes(out_file("month/2009.3.html")),
            disk_bytes(L"<a href=\"http://d.example/a.html\">x$y</a>"));
}

}  // namespace
}  // namespace diarygen
