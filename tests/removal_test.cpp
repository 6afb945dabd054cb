// The pages a run no longer makes are removed, by the real binary: the list of the files written
// (out/.diarygen-files), what it removes and what it never touches.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "site_fixture.h"

namespace diarygen::testing {
namespace {

namespace stdfs = std::filesystem;

const std::string kList = "out/.diarygen-files";

std::string entry_text(const std::string& name, const std::string& time,
                       const std::string& category) {
  return "%entry_name\n" + name + "\n%entry_time\n" + time + "\n%entry_category\n" + category +
         "\n%p\n" + name + " text\n%p\n";
}

// config.txt with the setting name's value replaced.
void set_setting(const site& s, const std::string& name, const std::string& value) {
  std::string config = read_bytes(s.file("config.txt"));
  const std::string open = "<" + name + ">";
  const size_t start = config.find(open) + open.size();
  config.replace(start, config.find("</" + name + ">") - start, value);
  write_bytes(s.file("config.txt"), config);
}

// The files below out that diarygen never writes, with their bytes.
std::map<std::string, std::string> users_files(const site& s) {
  std::map<std::string, std::string> files;
  for (const char* name : {"out/style.css", "out/images/photo.png", "out/mine.html",
                           "out/2010/notes.txt", "out/category/my-index.html"}) {
    files[name] = read_bytes(s.file(name));
  }
  return files;
}

// The files below out, by their paths there; the folders left out.
std::set<std::string> files_below_out(const site& s) {
  std::set<std::string> files;
  for (const auto& [name, bytes] : tree_below(s.file("out"))) {
    if (name.back() != '/') files.insert(name);
  }
  return files;
}

// Three entries in two categories and three months, with a stylesheet, an image and files of
// the user's own below out, then the site's first run.
void build_site(const site& s) {
  s.write("src/2009/a.txt", entry_text("A", "2009.03.05.10.00.00", "travel"));
  s.write("src/2009/b.txt", entry_text("B", "2009.04.05.10.00.00", "food"));
  s.write("src/2010/trip/c.txt", entry_text("C", "2010.05.05.10.00.00", "travel"));
  write_bytes(s.file("out/style.css"), "body { color: black; }\n");
  write_bytes(s.file("out/images/photo.png"), std::string("\x89PNG\r\n\x1a\n\0\0", 10));
  write_bytes(s.file("out/mine.html"), "<p>my own page</p>\n");
  write_bytes(s.file("out/2010/notes.txt"), "notes\n");
  write_bytes(s.file("out/category/my-index.html"), "my list of categories\n");
  const run_result first = s.run();
  ASSERT_EQ(first.exit_status, 0) << first.output_utf8();
}

class built_site : public ::testing::Test {
 protected:
  void SetUp() override {
    build_site(s);
    user_files_before = users_files(s);
  }

  site s;
  std::map<std::string, std::string> user_files_before;
};

// The pages of the first run, travel numbered 0 and food 1.
const std::set<std::string> kFirstPages = {"2009/a.html",
                                           "2009/b.html",
                                           "2010/trip/c.html",
                                           "category/category0.html",
                                           "category/category1.html",
                                           "index.html",
                                           "index.rdf",
                                           "month/2009.3.html",
                                           "month/2009.4.html",
                                           "month/2010.5.html"};

TEST_F(built_site, FirstRunListsWhatItWrote) {
  std::string list = "diarygen-files 1\n";
  for (const std::string& page : kFirstPages) list += page + "\n";
  EXPECT_EQ(listed_names(read_bytes(s.file(kList))), list);
}

struct change {
  const char* what;
  std::function<void(const site&)> make;
  std::vector<std::string> removed;  // below out, in the order told
};

TEST(Removal, PagesNoLongerMadeAreRemovedAndNothingElse) {
  const change changes[] = {
      {"an entry deleted",
       [](const site& s) { stdfs::remove(s.file("src/2009/b.txt")); },
       {"2009/b.html", "category/category1.html", "month/2009.4.html"}},
      {"an entry renamed",
       [](const site& s) { stdfs::rename(s.file("src/2009/a.txt"), s.file("src/2009/a2.txt")); },
       {"2009/a.html"}},
      {"the last entry of a folder deleted",
       [](const site& s) { stdfs::remove(s.file("src/2010/trip/c.txt")); },
       {"2010/trip/c.html", "month/2010.5.html"}},
      {"a category left empty",
       [](const site& s) {
         s.write("src/2009/b.txt", entry_text("B", "2009.04.05.10.00.00", "travel"));
       },
       {"category/category1.html"}},
      {"index no longer auto",
       [](const site& s) { set_setting(s, "index", "none"); },
       {"index.html"}},
      {"the feed renamed", [](const site& s) { set_setting(s, "rss", "feed.rdf"); }, {"index.rdf"}},
      {"every entry deleted",
       [](const site& s) {
         stdfs::remove_all(s.file("src"));
         stdfs::create_directory(s.file("src"));
       },
       {"2009/a.html", "2009/b.html", "2010/trip/c.html", "category/category0.html",
        "category/category1.html", "index.html", "month/2009.3.html", "month/2009.4.html",
        "month/2010.5.html"}},
  };
  for (const change& c : changes) {
    SCOPED_TRACE(c.what);
    site s;
    build_site(s);
    const std::map<std::string, std::string> user_files_before = users_files(s);
    c.make(s);
    const run_result r = s.run();
    EXPECT_EQ(r.exit_status, 0) << r.output_utf8();
    std::string told;
    for (const std::string& page : c.removed) told += "remove " + s.file("out/" + page) + "\n";
    const std::string output = r.output_utf8();
    EXPECT_NE(output.find(told + "skip config.txt\ndone\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("remove "), output.find(told)) << output;
    for (const std::string& page : c.removed) {
      EXPECT_FALSE(stdfs::exists(s.file("out/" + page))) << page;
    }
    EXPECT_EQ(users_files(s), user_files_before);
    // The list holds just the pages there now.
    std::set<std::string> pages = files_below_out(s);
    for (const auto& [name, bytes] : user_files_before) pages.erase(name.substr(4));
    pages.erase(".diarygen-files");
    std::string list = "diarygen-files 1\n";
    for (const std::string& page : pages) list += page + "\n";
    EXPECT_EQ(listed_names(read_bytes(s.file(kList))), list);
    // The folders the removals emptied are gone, but those of the category and month pages.
    EXPECT_FALSE(stdfs::exists(s.file("out/2010/trip")) &&
                 stdfs::is_empty(s.file("out/2010/trip")));
    EXPECT_TRUE(stdfs::is_directory(s.file("out/category")));
    EXPECT_TRUE(stdfs::is_directory(s.file("out/month")));
    EXPECT_TRUE(stdfs::is_directory(s.file("out/2010")));
    // A second run finds nothing more to remove.
    EXPECT_EQ(s.run().output.find("remove "), std::string::npos);
  }
}

// Every site before this list: its first run lists what it writes and removes nothing, and what
// it never wrote is never removed later.
TEST(Removal, SiteWithoutAListRemovesNothingAndStartsOne) {
  site s;
  s.write("src/a.txt", entry_text("A", "2009.03.05.10.00.00", "travel"));
  write_bytes(s.file("out/old-entry.html"), "a page of an entry deleted long ago\n");
  write_bytes(s.file("out/month/2001.1.html"), "an old month\n");
  const run_result first = s.run();
  EXPECT_EQ(first.exit_status, 0);
  EXPECT_EQ(first.output.find("remove "), std::string::npos) << first.output;
  EXPECT_EQ(listed_names(read_bytes(s.file(kList))),
            "diarygen-files 1\na.html\ncategory/category0.html\nindex.html\nindex.rdf\n"
            "month/2009.3.html\n");
  stdfs::remove(s.file("src/a.txt"));
  const run_result second = s.run();
  EXPECT_EQ(second.exit_status, 0);
  EXPECT_TRUE(file_exists(s.file("out/old-entry.html")));
  EXPECT_TRUE(file_exists(s.file("out/month/2001.1.html")));
  EXPECT_FALSE(file_exists(s.file("out/a.html")));
  EXPECT_EQ(listed_names(read_bytes(s.file(kList))), "diarygen-files 1\nindex.rdf\n");
}

// A run that ends before it writes pages changes nothing, the list included.
TEST_F(built_site, RunThatFailsBeforeWritingPagesRemovesNothing) {
  stdfs::remove(s.file("src/2009/b.txt"));
  s.write("src/2009/bad.txt", "not an entry\n");
  const std::map<std::string, std::string> before = tree_below(s.file("out"));
  const run_result r = s.run();
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(tree_below(s.file("out")), before);
}

// Without archive.html no category or month page is written: the old ones stay, and stay on the
// list, until a run writes them again or finds them no longer made.
TEST_F(built_site, PagesOfATemplateThatCannotBeReadStay) {
  const std::string archive = read_bytes(s.file("archive.html"));
  stdfs::remove(s.file("archive.html"));
  stdfs::remove(s.file("src/2009/b.txt"));
  const run_result without = s.run();
  EXPECT_EQ(without.exit_status, 1);
  EXPECT_NE(without.output.find("remove " + s.file("out/2009/b.html") + "\n"), std::string::npos)
      << without.output;
  for (const char* page : {"out/category/category1.html", "out/month/2009.4.html"}) {
    EXPECT_TRUE(file_exists(s.file(page))) << page;
    EXPECT_NE(listed_names(read_bytes(s.file(kList))).find(std::string(page).substr(4) + "\n"),
              std::string::npos);
  }
  write_bytes(s.file("archive.html"), archive);
  const run_result with = s.run();
  EXPECT_EQ(with.exit_status, 0);
  EXPECT_NE(with.output.find("remove " + s.file("out/category/category1.html") + "\nremove " +
                             s.file("out/month/2009.4.html") + "\n"),
            std::string::npos)
      << with.output;
}

// The page of an entry whose bytes decode in neither encoding is kept, not written: it stays, and
// stays on the list, as does index.html when it is the newest.
TEST_F(built_site, KeptPageOfAnUndecodableEntryStays) {
  const std::string list = listed_names(read_bytes(s.file(kList)));
  const std::string page = read_bytes(s.file("out/2010/trip/c.html"));
  write_bytes(
      s.file("src/2010/trip/c.txt"),
      "%entry_name\r\nC\r\n%entry_time\r\n2010.05.05.10.00.00\r\n%p\r\n\x81\x20x\r\n%p\r\n");
  const run_result r = s.run();
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.output.find("keep " + s.file("out/2010/trip/c.html") + "\n"), std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("remove " + s.file("out/2010/trip/c.html")), std::string::npos);
  EXPECT_EQ(r.output.find("remove " + s.file("out/index.html")), std::string::npos);
  EXPECT_EQ(read_bytes(s.file("out/2010/trip/c.html")), page);
  EXPECT_NE(listed_names(read_bytes(s.file(kList))).find("\n2010/trip/c.html\n"),
            std::string::npos);
  EXPECT_NE(listed_names(read_bytes(s.file(kList))).find("\nindex.html\n"), std::string::npos);
}

// Any name survives the list: each line is the name's bytes, "\" and control characters and
// bytes that are no UTF-8 escaped.
TEST(Removal, ListKeepsEveryNameAndRemovesItsFile) {
  SKIP_UNLESS_POSIX_PROGRAM("file names holding control characters");
  struct name_case {
    std::string source;  // below src
    std::string line;    // of its page in the list
  };
  const name_case names[] = {
      {"tab\there.txt", "tab\\x09here.html"},
      {"line\nend.txt", "line\\x0aend.html"},
      {"\xff\xfe.txt", "\\xff\\xfe.html"},
      {"日記.txt", "日記.html"},
      {"100%.txt", "100%.html"},
      {"x\x7f.txt", "x\\x7f.html"},
  };
  for (const name_case& n : names) {
    SCOPED_TRACE(n.line);
    site s;
    write_bytes(s.file("src/" + n.source), cp932(entry_text("N", "2009.03.05.10.00.00", "c")));
    ASSERT_EQ(s.run().exit_status, 0);
    const std::string list = listed_names(read_bytes(s.file(kList)));
    EXPECT_NE(list.find("\n" + n.line + "\n"), std::string::npos) << list;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 6);
    const std::string page = n.source.substr(0, n.source.size() - 4) + ".html";
    ASSERT_TRUE(file_exists(s.file("out/" + page)));
    stdfs::remove(s.file("src/" + n.source));
    EXPECT_EQ(s.run().exit_status, 0);
    EXPECT_FALSE(file_exists(s.file("out/" + page)));
  }
}

// A list this diarygen does not read, or that would lead out of the output folder, removes
// nothing: it is warned of and a new one begun.
TEST_F(built_site, ListOfAnotherFormatRemovesNothing) {
  write_bytes(s.file("outside.txt"), "the user's\n");
  const std::string lists[] = {
      "diarygen-files 2\n2009/b.html\n",
      "2009/b.html\n",
      "",
      "diarygen-files 1\n2009/b.html\n../outside.txt\n",
      "diarygen-files 1\n2009/b.html\n" + s.file("outside.txt") + "\n",
      "diarygen-files 1\n2009/b.html\n2009/../../outside.txt\n",
      "diarygen-files 1\n2009/b.html\n\n",
      "diarygen-files 1\n2009/b.html\n2009\\q.html\n",
      "diarygen-files 1\n2009/b.html\n2009/a\\x4.html\n",
      "diarygen-files 1\n2009/b.html\ntab\there.html\n",
  };
  for (const std::string& list : lists) {
    SCOPED_TRACE(list);
    ASSERT_EQ(s.run().exit_status, 0);
    write_bytes(s.file(kList), list);
    stdfs::remove(s.file("src/2009/b.txt"));
    const run_result r = s.run();
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(r.output_utf8().find("warning: " + s.file(kList) +
                                   " is no list of written files that this diarygen reads: "
                                   "nothing is removed, and a new list is begun\n"),
              std::string::npos)
        << r.output_utf8();
    EXPECT_EQ(r.output.find("remove "), std::string::npos);
    EXPECT_TRUE(file_exists(s.file("out/2009/b.html")));
    EXPECT_EQ(read_bytes(s.file("outside.txt")), "the user's\n");
    EXPECT_EQ(listed_names(read_bytes(s.file(kList))).rfind("diarygen-files 1\n2009/a.html\n", 0),
              0u);
    s.write("src/2009/b.txt", entry_text("B", "2009.04.05.10.00.00", "food"));
  }
}

// A list that cannot be read is reported, nothing is removed, and it stays for a later run.
TEST_F(built_site, ListThatCannotBeReadIsReportedAndKept) {
  SKIP_UNLESS_POSIX_PROGRAM("permission bits");
  const std::string list = read_bytes(s.file(kList));
  stdfs::remove(s.file("src/2009/b.txt"));
  run_options options;
  options.fault = "open:13:.diarygen-files";
  const run_result r = s.run(options);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.output.find("fail to open input file, " + s.file(kList) + "\n" + s.file(kList) +
                          ": Permission denied\n"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("remove "), std::string::npos);
  EXPECT_TRUE(file_exists(s.file("out/2009/b.html")));
  EXPECT_EQ(read_bytes(s.file(kList)), list);
  const run_result later = s.run();
  EXPECT_NE(later.output.find("remove " + s.file("out/2009/b.html") + "\n"), std::string::npos);
}

// A file that cannot be removed is reported with its reason, stays on the list, and a later run
// removes it.
TEST_F(built_site, FileThatCannotBeRemovedIsReportedAndTriedAgain) {
  SKIP_UNLESS_POSIX_PROGRAM("permission bits");
  stdfs::remove(s.file("src/2009/b.txt"));
  run_options options;
  options.fault = "unlink:13:2009/b.html";
  const run_result r = s.run(options);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.output.find("fail to remove output file, " + s.file("out/2009/b.html") + "\n" +
                          s.file("out/2009/b.html") + ": Permission denied\n"),
            std::string::npos)
      << r.output;
  EXPECT_TRUE(file_exists(s.file("out/2009/b.html")));
  EXPECT_NE(listed_names(read_bytes(s.file(kList))).find("\n2009/b.html\n"), std::string::npos);
  const run_result later = s.run();
  EXPECT_EQ(later.exit_status, 0);
  EXPECT_NE(later.output.find("remove " + s.file("out/2009/b.html") + "\n"), std::string::npos);
  EXPECT_FALSE(file_exists(s.file("out/2009/b.html")));
}

// What took a page's place (a folder, a link) is the user's: a link is removed itself, never what
// it leads to, and a folder is left as it is.
TEST_F(built_site, WhatTookAPagesPlaceIsNeverFollowed) {
  SKIP_UNLESS_POSIX_PROGRAM("symbolic links");
  stdfs::remove(s.file("out/2009/a.html"));
  stdfs::create_symlink(s.file("out/mine.html"), s.file("out/2009/a.html"));
  stdfs::remove(s.file("out/2009/b.html"));
  stdfs::create_directory(s.file("out/2009/b.html"));
  write_bytes(s.file("out/2009/b.html/inside.txt"), "inside\n");
  stdfs::remove_all(s.file("src/2009"));
  const run_result r = s.run();
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_FALSE(stdfs::is_symlink(s.file("out/2009/a.html")));
  EXPECT_EQ(users_files(s), user_files_before);
  EXPECT_EQ(read_bytes(s.file("out/2009/b.html/inside.txt")), "inside\n");
}

// Everything below folder as it is on disk: each file's bytes, each entry's kind, mode and
// modification time; not folder itself, whose time the lock file of a run changes.
std::map<std::string, std::string> on_disk(const std::string& folder) {
  std::map<std::string, std::string> found;
  for (const auto& e : stdfs::recursive_directory_iterator(folder)) {
    struct stat info {};
    ::lstat(e.path().c_str(), &info);
    std::string facts = std::to_string(info.st_mode) + " " + std::to_string(info.st_mtim.tv_sec) +
                        "." + std::to_string(info.st_mtim.tv_nsec);
    if (e.is_regular_file()) facts += " " + read_bytes(e.path());
    found[e.path().string()] = facts;
  }
  return found;
}

// A dry run prints what the run would, line for line, and changes nothing, config.txt and the
// list included.
TEST(Removal, DryRunTellsWhatARunWouldDoAndChangesNothing) {
  const change situations[] = {
      {"a site's first run", [](const site&) {}, {}},
      {"an unchanged site", [](const site& s) { ASSERT_EQ(s.run().exit_status, 0); }, {}},
      {"an entry added and one deleted, a category new",
       [](const site& s) {
         ASSERT_EQ(s.run().exit_status, 0);
         stdfs::remove(s.file("src/2009/b.txt"));
         s.write("src/2011/d.txt", entry_text("D", "2011.01.05.10.00.00", "new"));
       },
       {}},
      {"the folders of the pages missing",
       [](const site& s) {
         ASSERT_EQ(s.run().exit_status, 0);
         stdfs::remove_all(s.file("out/2009"));
         stdfs::remove_all(s.file("out/month"));
       },
       {}},
      {"a site without its list",
       [](const site& s) {
         ASSERT_EQ(s.run().exit_status, 0);
         stdfs::remove(s.file(kList));
         stdfs::remove(s.file("src/2009/b.txt"));
       },
       {}},
  };
  for (const change& c : situations) {
    SCOPED_TRACE(c.what);
    site s;
    s.write("src/2009/a.txt", entry_text("A", "2009.03.05.10.00.00", "travel"));
    s.write("src/2009/b.txt", entry_text("B", "2009.04.05.10.00.00", "food"));
    write_bytes(s.file("out/style.css"), "body { color: black; }\n");
    c.make(s);
    const std::map<std::string, std::string> before = on_disk(s.dir().path());
    const run_result dry = s.run(with_args({"--dry-run"}));
    EXPECT_EQ(on_disk(s.dir().path()), before);
    const run_result short_form = s.run(with_args({"-n"}));
    EXPECT_EQ(short_form.output, dry.output);
    const run_result real = s.run();
    EXPECT_EQ(dry.output, real.output);
    EXPECT_EQ(dry.exit_status, real.exit_status);
  }
}

// What a dry run prints of a site whose entry is gone: the page it would remove, config.txt it
// would write.
TEST_F(built_site, DryRunTellsTheRemovalsAndConfigTxt) {
  stdfs::remove(s.file("src/2009/b.txt"));
  s.write("src/2011/d.txt", entry_text("D", "2011.01.05.10.00.00", "new"));
  const run_result dry = s.run(with_args({"--dry-run", "-q"}));
  EXPECT_EQ(dry.output, "done\n");
  const run_result told = s.run(with_args({"--dry-run"}));
  EXPECT_NE(told.output.find("remove " + s.file("out/2009/b.html") + "\nremove " +
                             s.file("out/category/category1.html") + "\nremove " +
                             s.file("out/month/2009.4.html") + "\nwrite config.txt\ndone\n"),
            std::string::npos)
      << told.output;
  EXPECT_TRUE(file_exists(s.file("out/2009/b.html")));
  EXPECT_EQ(read_bytes(s.file("config.txt")).find("<item>new</item>"), std::string::npos);
}

}  // namespace
}  // namespace diarygen::testing
