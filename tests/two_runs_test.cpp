// Two runs in one process, each with its own context: they must give the files, console text
// and exit status that two processes of the real binary give, so that nothing of the first run
// (its settings, categories or failure) reaches the second.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "capture.h"
#include "driver/run.h"
#include "host/console.h"
#include "site_fixture.h"
#include "temp_dir.h"
#include "time_zone.h"

namespace diarygen::testing {
namespace {

std::string setting(const std::string& name, const std::string& value) {
  return "\t<" + name + ">" + value + "</" + name + ">\n";
}

std::string config(const std::string& home_addr, const std::string& site_name,
                   const std::string& newli_size, const std::string& category_items) {
  return "<config>\n" + setting("in", "src") + setting("out", "out") + setting("index", "auto") +
         setting("home_addr", home_addr) + setting("site_name", site_name) +
         setting("author", "Me") + setting("rss", "index.rdf") + setting("newli_size", newli_size) +
         setting("category", category_items) + "</config>";
}

void write_templates(const site& s) {
  s.write("entry.html",
          "<%title>|<%site_name>|<%home_addr>\nC:<%category_li>\nM:<%month_li>\nN:<%new_li>\n"
          "<%header>\n<%entry_body>\n<%newer_li>|<%older_li>\n");
  s.write("archive.html", "<%title>\nC:<%category_li>\n<%entry>\n");
  s.write("header.html", "[<%entry_name>|<%entry_time>|<%entry_category>]");
  s.write("rss.rdf", "<rdf about=\"<%rss>\" name=\"<%site_name>\"><%rdf_li>\n<%rdf_item></rdf>\n");
}

// A site whose month pages cannot be written: the run reports them and ends as failed.
void make_failing_site(const site& s) {
  s.write("config.txt", config("http://a.example/", "A", "3", "\n\t\t<item>food</item>\n\t"));
  write_templates(s);
  s.write("src/a1.txt",
          "%entry_name\nA1\n%entry_time\n2009.03.05.10.00.00\n%entry_category\nfood\n"
          "%entry_category\ntravel\n%p\n旅\n%p\n");
  s.write("src/a2.txt", "%entry_name\nA2\n%entry_time\n2009.02.01.08.00.00\n%p\nno category\n%p\n");
  // A file where the month folder should be: its pages cannot be written.
  std::filesystem::remove(s.file("out/month"));
  write_bytes(s.file("out/month"), "");
}

// A site with another address, other categories (travel again, at another number) and no
// failure.
void make_clean_site(const site& s) {
  s.write("config.txt", config("http://b.example/blog/", "B", "1",
                               "\n\t\t<item>sea</item>\n\t\t<item>mountain</item>\n\t"));
  write_templates(s);
  s.write("src/2010/b1.txt",
          "%entry_name\nB1\n%entry_time\n2010.07.01.09.00.00\n%entry_category\ntravel\n"
          "%p\nout\n%p\n");
  s.write("src/b2.txt",
          "%entry_name\nB2\n%title\nSea\n%entry_time\n2010.08.02.09.00.00\n%entry_category\nsea\n"
          "%p\nwaves\n%p\n");
}

// Makes root hold exactly its files and folders of t again (a folder comes before what it holds
// in t's order; the sites have no links).
void restore(const std::string& root, const file_tree& t) {
  for (const auto& item : std::filesystem::directory_iterator(root)) {
    std::filesystem::remove_all(item.path());
  }
  for (const auto& [relative, bytes] : t) {
    if (relative.back() == '/') {
      std::filesystem::create_directories(root + "/" + relative);
    } else {
      write_bytes(root + "/" + relative, bytes);
    }
  }
}

struct site_result {
  run_result run;
  file_tree files;
};

// A run in this process with s as the current folder, its console waits on the empty input.
site_result run_in_this_process(const site& s) {
  const std::filesystem::path old_folder = std::filesystem::current_path();
  std::filesystem::current_path(s.dir().path());
  // As the program's own: a wait only when someone at a terminal can answer it.
  console terminal(console::input_is_terminal());
  site_result result;
  result.run.output =
      captured([&] { result.run.exit_status = run_site(terminal).failed() ? 1 : 0; });
  std::filesystem::current_path(old_folder);
  result.files = tree_below(s.dir().path());
  return result;
}

site_result run_in_own_process(const site& s) {
  site_result result;
  result.run = s.run();
  result.files = tree_below(s.dir().path());
  return result;
}

void expect_same(const site_result& in_process, const site_result& own_process, const char* which) {
  EXPECT_EQ(in_process.run.output, own_process.run.output) << which;
  EXPECT_EQ(in_process.run.exit_status, own_process.run.exit_status) << which;
  EXPECT_EQ(in_process.files, own_process.files) << which;
}

TEST(TwoRuns, InOneProcessGiveWhatTwoProcessesGive) {
  // The binary's runs read an empty input and have this time zone.
  ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
  scoped_time_zone zone("JST-9");
  site failing;
  site clean;
  make_failing_site(failing);
  make_clean_site(clean);
  const file_tree failing_before = tree_below(failing.dir().path());
  const file_tree clean_before = tree_below(clean.dir().path());

  const site_result failing_here = run_in_this_process(failing);
  const site_result clean_here = run_in_this_process(clean);

  restore(failing.dir().path(), failing_before);
  restore(clean.dir().path(), clean_before);
  ASSERT_EQ(tree_below(failing.dir().path()), failing_before);
  const site_result failing_alone = run_in_own_process(failing);
  const site_result clean_alone = run_in_own_process(clean);

  // The sites are what they are meant to be: a failed run, then one that shares nothing with it.
  EXPECT_EQ(failing_alone.run.exit_status, 1);
  EXPECT_NE(failing_alone.run.output.find("fail to open output file, "), std::string::npos);
  EXPECT_EQ(clean_alone.run.exit_status, 0);
  EXPECT_EQ(clean_alone.run.output_utf8().find("a.example"), std::string::npos);
  EXPECT_NE(clean.read("out/index.html").find("category2.html\">travel (1)"), std::string::npos);

  expect_same(failing_here, failing_alone, "failing site");
  expect_same(clean_here, clean_alone, "clean site");
}

}  // namespace
}  // namespace diarygen::testing
