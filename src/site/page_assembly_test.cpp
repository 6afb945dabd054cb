// Pages put together from pieces against the plain replacement sequence over whole texts: the
// placeholders a later step completes across the edges of inserted fragments, and a table of
// generated sites of every kind of page.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "page_assembly_check.h"
#include "site/entry_pages.h"
#include "site_test_support.h"

namespace diarygen {
namespace {

using testing::make_entry;
using testing::read_bytes;
using testing::site_test;

class PageAssembly : public site_test {};

struct edge_case {
  const wchar_t* entry_template;
  const wchar_t* header_template;
  const char* page;
  const char* index;
};

// Each header fragment holds a part of a placeholder that the template completes.
const edge_case kEdgeCases[] = {
    {L"[<%header>tle>]", L"X<%ti", "[XT]", "[XDiary]"},
    {L"[<%header>body>]", L"{}<%entry_", "[{}<p>x</p>]", "[{}<p>x</p>]"},
    {L"[<%ti<%header>]", L"tle>X", "[TX]", "[DiaryX]"},
};

TEST_F(PageAssembly, PlaceholderCompletedAcrossTheEdgesOfTheHeader) {
  for (const edge_case& c : kEdgeCases) {
    entry_list entries = {
        make_entry(L"a.html", L"T", testing::local_seconds(2009, 3, 5), {}, L"", L"<p>x</p>")};
    count_all(entries);
    testing::captured([&] {
      entry_headers headers(entries);
      headers.make(run, c.header_template, text_encoding::cp932);
      page_jobs jobs;
      add_entry_pages(run, page_template(c.entry_template), headers, out(), entries, true, jobs);
      jobs.run(run.threads, run.files, run.report, run.written, nullptr, run.done_with);
    });
    EXPECT_EQ(read_bytes(out_file("a.html")), c.page) << c.page;
    EXPECT_EQ(read_bytes(out_file("index.html")), c.index) << c.page;
  }
}

// The site of an edge case, its archive pages showing the header where the entry page does.
testing::site_case edge_site(const edge_case& c) {
  testing::site_case site;
  site.entry_template = text_to_disk(c.entry_template);
  site.header_template = text_to_disk(c.header_template);
  std::wstring archive = c.entry_template;
  archive.replace(archive.find(L"<%header>"), 9, L"<%entry>");
  site.archive_template = text_to_disk(archive);
  site.rss_template = "<%rdf_item>";
  site.entries = {
      make_entry(L"a.html", L"T", testing::local_seconds(2009, 3, 5), {}, L"", L"<p>x</p>")};
  return site;
}

TEST_F(PageAssembly, EveryPageIsThePlainReplacementSequence) {
  enter_dir();
  testing::assembly_folder folder;
  for (const edge_case& c : kEdgeCases) {
    const std::optional<std::string> difference =
        testing::page_assembly_difference(folder, edge_site(c));
    EXPECT_FALSE(difference) << c.page << ": " << *difference;
  }
  // Enough generated sites that every kind of placeholder part lands at every kind of edge.
  constexpr std::uint32_t kSites = 300;
  for (std::uint32_t seed = 0; seed < kSites; ++seed) {
    std::mt19937 random(seed);
    const testing::site_case site =
        testing::random_site_case([&random](std::size_t n) { return random() % n; });
    const std::optional<std::string> difference = testing::page_assembly_difference(folder, site);
    EXPECT_FALSE(difference) << "site of seed " << seed << ": " << *difference;
  }
}

// Random entries and settings give a feed that a real parser reads, with every text as typed.
TEST_F(PageAssembly, FeedIsWellFormedWhateverTheTextsHold) {
  enter_dir();
  testing::assembly_folder folder;
  constexpr std::uint32_t kSites = 300;
  for (std::uint32_t seed = 0; seed < kSites; ++seed) {
    std::mt19937 random(seed);
    const testing::site_case site =
        testing::random_site_case([&random](std::size_t n) { return random() % n; });
    const std::optional<std::string> fault = testing::feed_reading_fault(folder, site);
    EXPECT_FALSE(fault) << "site of seed " << seed << ": " << *fault;
  }
}

}  // namespace
}  // namespace diarygen
