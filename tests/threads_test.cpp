// Runs on one thread and on many give the same site and print the same lines in the same order:
// first runs, unchanged runs and runs after a new entry or after a folder of pages was removed by
// hand, with entries that are reported on the way, pages that share a folder with the category
// pages and index.html, a folder of pages written by several jobs, and a run that an entry ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "site_fixture.h"
#include "temp_dir.h"

namespace diarygen::testing {
namespace {

// An entry of the given time and category, with a body long enough to be read in parts.
std::string entry_text(int i, const std::string& time, const std::string& category) {
  return "%entry_name\nentry " + std::to_string(i) + "\n%entry_time\n" + time +
         "\n%entry_category\n" + category + "\n%p\n" + std::string(100 + i % 50, 'a' + i % 26) +
         "\n%p\n";
}

// A site whose entries lie in many folders (whose jobs run at once), some at the top of the
// input folder and in one named as the category pages' folder, many in one folder (whose pages
// several jobs write once the folder is there) and in many categories (whose pages one job
// writes, as they are found by the first), with entries that the run warns of, one whose
// time cannot be read, and one of both encodings.
void make_site(const site& s) {
  for (int i = 0; i < 240; ++i) {
    char time[32];
    std::snprintf(time, sizeof time, "%04d.%02d.%02d.%02d.00.00", 2001 + i % 12, i % 12 + 1,
                  i % 28 + 1, i % 24);
    const std::string folder = i % 5 == 0 ? "" : std::to_string(2001 + i % 7) + "/";
    s.write("src/" + folder + "e" + std::to_string(i) + ".txt",
            entry_text(i, time, "c" + std::to_string(i % 9)));
  }
  for (int i = 0; i < 400; ++i) {
    char time[32];
    std::snprintf(time, sizeof time, "2013.%02d.%02d.%02d.%02d.00", i % 12 + 1, i % 28 + 1, i % 24,
                  i % 60);
    s.write("src/2013/f" + std::to_string(i) + ".txt",
            entry_text(i, time, "d" + std::to_string(i % 200)));
  }
  // The feed's items are made in runs of entries on the threads too.
  s.write("rss.rdf", "<rdf><%rdf_li>\n<%rdf_item></rdf>\n");
  s.write("src/index.txt", entry_text(1000, "2003.03.03.03.03.03", "top"));
  s.write("src/category/category1.txt", entry_text(1001, "2004.04.04.04.04.04", "c1"));
  s.write("src/2002/price.txt",
          "%entry_name\nprice\n%entry_time\n2002.02.02.02.02.02\n%p\n$5\n%p\n");
  s.write("src/2003/short.txt", "%entry_name\nshort\n%entry_time\n2003.01\n%p\nx\n%p\n");
  s.write("src/2004/late.txt", "%entry_name\nlate\n%entry_time\n3100.01.01.00.00.00\n%p\nx\n%p\n");
  write_bytes(s.file("src/2005/both.txt"),
              "%entry_name\r\nboth\r\n%p\r\n\x93\xfa\r\n\x85\x40\r\n%p\r\n");
  // An entry without a time that can be read takes its file's: one time for every file of both
  // sites, or two sites made either side of a second would differ.
  static const auto written = std::filesystem::file_time_type::clock::now();
  for (const auto& item : std::filesystem::recursive_directory_iterator(s.file("src"))) {
    if (item.is_regular_file()) std::filesystem::last_write_time(item.path(), written);
  }
}

struct outcome {
  int exit_status;
  std::string output;  // with the site's folder written as SITE
  file_tree tree;
};

outcome run_with(const site& s, const std::string& threads) {
  run_options options;
  options.args = {"-j", threads};
  const run_result r = s.run(options);
  std::string output = r.output;
  const std::string folder = s.dir().path();
  for (size_t at = output.find(folder); at != std::string::npos; at = output.find(folder, at)) {
    output.replace(at, folder.size(), "SITE");
  }
  return {r.exit_status, output, tree_below(s.dir().path())};
}

void expect_same(const outcome& one, const outcome& many, const std::string& which) {
  EXPECT_EQ(one.exit_status, many.exit_status) << which;
  EXPECT_EQ(one.output, many.output) << which;
  EXPECT_TRUE(one.tree == many.tree) << which;
}

TEST(Threads, GiveTheSiteAndLinesOfOneThread) {
  for (const char* threads : {"2", "8"}) {
    site one;
    site many;
    make_site(one);
    make_site(many);
    const outcome first = run_with(one, "1");
    ASSERT_EQ(first.exit_status, 1) << first.output;  // the entry of both encodings
    ASSERT_NE(first.output.find("warning: "), std::string::npos);
    ASSERT_NE(first.output.find("err: invalid entry time string"), std::string::npos);
    ASSERT_NE(first.output.find("err: entry time out of range"), std::string::npos);
    expect_same(first, run_with(many, threads), std::string("first run, -j ") + threads);
    expect_same(run_with(one, "1"), run_with(many, threads),
                std::string("unchanged run, -j ") + threads);
    for (const site* s : {&one, &many}) {
      s->write("src/2030/new.txt", entry_text(2000, "2030.01.01.00.00.00", "fresh"));
    }
    expect_same(run_with(one, "1"), run_with(many, threads),
                std::string("one entry added, -j ") + threads);
    for (const site* s : {&one, &many}) std::filesystem::remove_all(s->file("out/2013"));
    expect_same(run_with(one, "1"), run_with(many, threads),
                std::string("a folder of pages removed, -j ") + threads);
  }
}

TEST(Threads, EndTheRunAtTheFirstEntryThatEndsIt) {
  site one;
  site many;
  for (const site* s : {&one, &many}) {
    make_site(*s);
    s->write("src/2006/bad.txt", "%entry_name\nbad\nnot a directive\n");
    s->write("src/2006/worse.txt", "%entry_name\nworse\nnot one either\n");
  }
  const outcome first = run_with(one, "1");
  ASSERT_EQ(first.exit_status, 1);
  // The one of the two that the walk meets first ends it, and the other is never read.
  const size_t error = first.output.find("bad syntax, what=not ");
  ASSERT_NE(error, std::string::npos);
  ASSERT_EQ(first.output.find("bad syntax", error + 1), std::string::npos);
  expect_same(first, run_with(many, "8"), "an entry that ends the run");
}

}  // namespace
}  // namespace diarygen::testing
