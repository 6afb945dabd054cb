// The mistakes a site's owner makes, each named with its cause by the real binary: the message,
// where it lies, the exit status, and whether the run wrote anything before it ended.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "site_fixture.h"

namespace diarygen::testing {
namespace {

const char kEntry[] = "%entry_name\nA\n%entry_time\n2009.03.05.10.00.00\n%p\nx\n%p\n";

// Every "{site}" of text replaced by the site folder.
std::string in_site(std::string text, const site& s) {
  // The search goes on from where the path was put in, not past it, so the loop ends only as long
  // as the site folder's path does not itself hold "{site}". The 6 is the length of that mark.
  for (size_t at = text.find("{site}"); at != std::string::npos; at = text.find("{site}", at)) {
    text.replace(at, 6, s.dir().path());
  }
  return text;
}

// config.txt with the setting name's value replaced.
void set_setting(const site& s, const std::string& name, const std::string& value) {
  // The text starts from the default settings, not from the config.txt on disk, so a second call
  // on one site drops what the first one set.
  std::string config = site::default_config();
  const std::string open = "<" + name + ">";
  // start is the first character after the opening tag, and the length replaced runs up to the
  // closing tag. The default config must hold the setting: for a missing <in>, npos + 4 wraps
  // round to 3 and the text from there on would be replaced.
  const size_t start = config.find(open) + open.size();
  config.replace(start, config.find("</" + name + ">") - start, value);
  s.write("config.txt", config);
}

struct mistake {
  const char* what;
  // Called on a fresh site before the folder is recorded, so files it writes count as the state
  // before the run.
  std::function<void(const site&)> make;
  std::string printed;  // what the output holds, "{site}" for the site folder
  // Not tied to the next field: a mistaken entry time gives 1 although the run goes on to the end,
  // and a warning gives 0.
  int exit_status;
  bool ends_before_writing;  // no page, no feed and config.txt as it was
};

std::string bad_time(const std::string& text, const std::string& why) {
  return "err: invalid entry time string (YYYY.MM.DD.hh.mm.ss) " + text +
         ", file=a.html\n{site}/src/a.txt:4: " + why + "\n";
}

// Keeps the time on the fourth line of a.txt; bad_time and the case before 1970 count on that
// position.
void write_time(const site& s, const std::string& text) {
  s.write("src/a.txt", "%entry_name\nA\n%entry_time\n" + text + "\n%p\nx\n%p\n");
}

const std::vector<mistake>& mistakes() {
  // One row for each mistake. Only part of the output is given, so a row holds the lines that
  // matter to it and the test looks for them anywhere in the text.
  static const std::vector<mistake> cases = {
      {"empty lines at the end of an entry",
       [](const site& s) { s.write("src/a.txt", std::string(kEntry) + "\n\n\n"); },
       "write {site}/out/a.html\n", 0, false},
      {"an entry time out of range", [](const site& s) { write_time(s, "2026.13.40.25.61.00"); },
       bad_time("2026.13.40.25.61.00", "the month 13 is not from 01 to 12") +
           "write utf8 {site}/out/index.rdf\n",
       1, false},
      {"30 February", [](const site& s) { write_time(s, "2026.02.30.10.00.00"); },
       bad_time("2026.02.30.10.00.00", "the day 30 is not from 01 to 28"), 1, false},
      {"an entry time with a field of one digit",
       [](const site& s) { write_time(s, "2008.01.5.18.30.00"); },
       bad_time("2008.01.5.18.30.00",
                "the day \"5.\" is not 2 digits; the time is written YYYY.MM.DD.hh.mm.ss"),
       1, false},
      {"an entry time cut short", [](const site& s) { write_time(s, "2008.01.05"); },
       bad_time("2008.01.05", "the time has no hour; it is written YYYY.MM.DD.hh.mm.ss"), 1, false},
      {"an entry time before 1970", [](const site& s) { write_time(s, "1969.12.31.10.00.00"); },
       "err: entry time out of range (1970-01-01 to 3000-12-31 UTC) 1969.12.31.10.00.00, "
       "file=a.html\n{site}/src/a.txt:4: diarygen shows the times from 1970-01-01 to "
       "3000-12-31 UTC\n",
       1, false},
      {"in names a folder that does not exist",
       [](const site& s) {
         // The entry and the old feed give the run something it could have written or replaced;
         // the comparison of out before and after then shows that it stopped first.
         s.write("src/a.txt", kEntry);
         s.write("out/index.rdf", "the old feed");
         set_setting(s, "in", "scr");
       },
       "fail to open input folder, {site}/scr\n{site}/scr: No such file or directory (the in "
       "setting of config.txt)\n",
       1, true},
      {"in names a file",
       [](const site& s) {
         s.write("src/a.txt", kEntry);
         // The path exists but is a file, so the cause printed is "Not a directory" and not "No
         // such file or directory" as in the case above.
         set_setting(s, "in", "src/a.txt");
       },
       "fail to open input folder, {site}/src/a.txt\n{site}/src/a.txt: Not a directory (the in "
       "setting of config.txt)\n",
       1, true},
      {"in is a pattern that matches two folders",
       [](const site& s) {
         s.write("src1/a.txt", kEntry);
         s.write("src2/b.txt", kEntry);
         // The dot stands for any one character, so the pattern matches src1 and src2 and leaves
         // no single folder to read.
         set_setting(s, "in", "src.");
       },
       "fail to open input folder, {site}/src.\n", 1, true},
      {"two entry files that make one page",
       [](const site& s) {
         s.write("src/2009/a.txt", kEntry);
         s.write("src/2009/a.md", kEntry);
         // An entry with no clash of its own: its page must not be written either, since the run
         // ends before the first write.
         s.write("src/b.txt", kEntry);
       },
       "two entries make one page, page=2009/a.html\n", 1, true},
      {"two pairs of entry files that make one page each: the first page in order is named",
       [](const site& s) {
         // The z pair is written before the b pair, so naming 2009/b.html shows that the order is
         // that of the page names and not that in which the files were made.
         s.write("src/2009/z.txt", kEntry);
         s.write("src/2009/z.md", kEntry);
         s.write("src/2009/b.md", kEntry);
         s.write("src/2009/b.txt", kEntry);
       },
       "two entries make one page, page=2009/b.html\n", 1, true},
      {"index auto with a blank", [](const site& s) { set_setting(s, "index", "auto "); },
       "warning: <index> is \"auto \", and only the exact text auto makes index.html: no "
       "index.html is written\n",
       0, false},
      {"index Auto", [](const site& s) { set_setting(s, "index", "Auto"); },
       "warning: <index> is \"Auto\", and only the exact text auto makes index.html: no "
       "index.html is written\n",
       0, false},
      {"home_addr without its final slash",
       [](const site& s) { set_setting(s, "home_addr", "https://example.net/nikki"); },
       "warning: <home_addr> https://example.net/nikki does not end in /, so the addresses of the "
       "pages run on from its last name (https://example.net/nikkiindex.html)\n",
       0, false},
  };
  return cases;
}

TEST(Mistakes, EachIsNamedWithItsCause) {
  for (const mistake& m : mistakes()) {
    SCOPED_TRACE(m.what);
    site s;
    m.make(s);
    // Taken after make and before the run, so that the comparison below sees just what the run
    // itself did.
    const std::map<std::string, std::string> out_before = tree_below(s.file("out"));
    const std::string config_before = read_bytes(s.file("config.txt"));
    const run_result r = s.run();
    EXPECT_NE(r.output_utf8().find(in_site(m.printed, s)), std::string::npos) << r.output_utf8();
    EXPECT_EQ(r.exit_status, m.exit_status) << r.output_utf8();
    if (m.ends_before_writing) {
      // Comparing names and bytes of the whole tree catches a page added, changed or removed.
      EXPECT_EQ(tree_below(s.file("out")), out_before);
      EXPECT_EQ(read_bytes(s.file("config.txt")), config_before);
    } else {
      // The line done shows that the run reached its end, also where it exits with 1 for a
      // mistaken time.
      EXPECT_NE(r.output_utf8().find("\ndone\n"), std::string::npos) << r.output_utf8();
    }
  }
}

// Both files are named, in their folder's listing order, whichever that is.
TEST(Mistakes, TwoEntriesOfOnePageAreBothNamed) {
  site s;
  s.write("src/a.txt", kEntry);
  // A file without an extension makes a page too: a and a.txt both lead to a.html.
  s.write("src/a", kEntry);
  const run_result r = s.run();
  EXPECT_EQ(r.exit_status, 1);
  const std::string txt = s.file("src/a.txt");
  const std::string bare = s.file("src/a");
  // The line end right after a.html tells the two lines apart: the second file's line goes on with
  // " too;", so this text is found only for the file named first.
  const bool txt_first = r.output.find(txt + ": its page is a.html\n") != std::string::npos;
  const std::string first = txt_first ? txt : bare;
  const std::string second = txt_first ? bare : txt;
  // The whole output is compared, so a run with such a pair prints nothing else.
  EXPECT_EQ(r.output, "two entries make one page, page=a.html\n" + first +
                          ": its page is a.html\n" + second +
                          ": its page is a.html too; rename one of them\n");
}

// in may be a pattern that leads to one folder: the pages are at the entries' paths below it.
TEST(Mistakes, InputFolderGivenAsAPatternGivesTheEntriesAddresses) {
  site s;
  // Renaming src leaves entries as the folder that "entri.s" has to find, the dot standing for its
  // e.
  std::filesystem::rename(s.file("src"), s.file("entries"));
  s.write("entries/2009/a.txt", kEntry);
  set_setting(s, "in", "entri.s");
  const run_result r = s.run();
  EXPECT_EQ(r.exit_status, 0) << r.output_utf8();
  // The page lies at 2009/a.html below out: the folder that the pattern matched is no part of the
  // address.
  EXPECT_NE(r.output_utf8().find("write " + s.file("out/2009/a.html") + "\n"), std::string::npos)
      << r.output_utf8();
  std::vector<std::string> pages;
  for (const auto& [name, bytes] : tree_below(s.file("out"))) {
    // Keeps the pages and leaves out the other files, such as the feed. The names come sorted,
    // which the order of the expected list relies on.
    if (name.find(".html") != std::string::npos) pages.push_back(name);
  }
  EXPECT_EQ(pages, (std::vector<std::string>{"2009/a.html", "category/category0.html", "index.html",
                                             "month/2009.3.html"}));
}

// Settings that are meant so, or are plainly something else, give no warning.
TEST(Mistakes, SettingsMeantSoGiveNoWarning) {
  // "autoindex" is the near miss here: unlike "auto " and "Auto" in the table of mistakes, it is
  // not taken for a mistyped auto.
  const std::vector<std::pair<std::string, std::string>> settings = {
      {"index", "auto"},      {"index", "none"},  {"index", ""},
      {"home_addr", ""},      {"home_addr", "/"}, {"home_addr", "https://example.net/"},
      {"index", "autoindex"},
  };
  for (const auto& [name, value] : settings) {
    site s;
    set_setting(s, name, value);
    const run_result r = s.run();
    EXPECT_EQ(r.output.find("warning"), std::string::npos) << name << "=" << value << r.output;
    EXPECT_EQ(r.exit_status, 0);
  }
}

// config.txt, a page and the feed kept elsewhere and linked into the site: the links stay, and
// what they lead to is the new text (the category numbers included).
TEST(Mistakes, LinkedFilesAreWrittenThroughTheirLinks) {
  SKIP_UNLESS_POSIX_PROGRAM("symbolic links");
  site s;
  s.write("src/a.txt",
          "%entry_name\nA\n%entry_time\n2009.03.05.10.00.00\n%entry_category\ntravel\n%p\nx\n%p\n");
  const std::map<std::string, std::string> linked = {
      {"config.txt", "kept/config.txt"},
      {"out/a.html", "kept/a.html"},
      {"out/index.rdf", "kept/index.rdf"},
  };
  for (const auto& [name, target] : linked) {
    // config.txt keeps its real text, since the run reads its settings through the link. The page
    // and the feed start as "old", so the checks below can tell that new text reached the targets.
    write_bytes(s.file(target), name == "config.txt" ? read_bytes(s.file(name)) : "old");
    // The name must be free before a link can be made there; remove does nothing when no such file
    // exists yet.
    std::filesystem::remove(s.file(name));
    std::filesystem::create_symlink(s.file(target), s.file(name));
  }
  const run_result r = s.run();
  ASSERT_EQ(r.exit_status, 0) << r.output_utf8();
  for (const auto& [name, target] : linked) {
    // is_symlink looks at the name itself and does not follow it, so a new file put in the link's
    // place would fail here.
    EXPECT_TRUE(std::filesystem::is_symlink(s.file(name))) << name;
    EXPECT_EQ(std::filesystem::read_symlink(s.file(name)), s.file(target)) << name;
  }
  // The category is new to the site, so the run has to write config.txt, and its item must turn up
  // in the file that the link leads to.
  EXPECT_NE(s.read("kept/config.txt").find("<item>travel</item>"), std::string::npos);
  EXPECT_EQ(s.read("kept/a.html"), "A|[<a href=\"http://example.org/a.html\">A</a>]|<p>x</p>||\n");
  EXPECT_NE(read_bytes(s.file("kept/index.rdf")).find("a.html"), std::string::npos);
  // One file for each link's target; a fourth would be something the run left behind.
  size_t kept_files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(s.file("kept"))) {
    ++kept_files;
  }
  EXPECT_EQ(kept_files, 3u) << "no temporary file left beside the targets";
}

// root rebuilding a user's site leaves config.txt the user's, with its mode.
TEST(Mistakes, RootKeepsTheOwnerAndModeOfConfigTxt) {
  SKIP_UNLESS_POSIX_PROGRAM("file owners and mode bits");
  // Giving a file to another user takes root, so for other users the test is skipped, not failed.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const struct passwd* pw = ::getpwnam("nobody");
  if (pw == nullptr) GTEST_SKIP() << "there is no user \"nobody\"";
  site s;
  // The new category makes the run write config.txt; with nothing to write, the owner and mode
  // would stay the same and prove nothing.
  s.write("src/a.txt",
          "%entry_name\nA\n%entry_time\n2009.03.05.10.00.00\n%entry_category\ntravel\n%p\nx\n%p\n");
  ASSERT_EQ(::chown(s.file("config.txt").c_str(), pw->pw_uid, pw->pw_gid), 0);
  ASSERT_EQ(::chmod(s.file("config.txt").c_str(), 0640), 0);
  const run_result r = s.run();
  ASSERT_EQ(r.exit_status, 0) << r.output_utf8();
  ASSERT_NE(r.output.find("write config.txt\n"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(s.file("config.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, pw->pw_uid);
  EXPECT_EQ(info.st_gid, pw->pw_gid);
  // st_mode also holds the file's type; the mask keeps just the permission and set-id bits for the
  // comparison.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// The entry whose time is a mistake keeps its file's time: its page is written as without the
// line.
TEST(Mistakes, EntryWithAMistakenTimeKeepsItsFileTime) {
  site s;
  write_time(s, "2026.13.40.25.61.00");
  // An hour back, so that a page dated with the moment of the run would differ from one dated with
  // the file's time.
  std::filesystem::last_write_time(
      s.file("src/a.txt"), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  site without;
  without.write("src/a.txt", "%entry_name\nA\n%p\nx\n%p\n");
  // Copied from the first site's file as stored, not computed again, so both entries have the very
  // same time.
  std::filesystem::last_write_time(without.file("src/a.txt"),
                                   std::filesystem::last_write_time(s.file("src/a.txt")));
  ASSERT_EQ(s.run().exit_status, 1);
  ASSERT_EQ(without.run().exit_status, 0);
  // The exit statuses differ, but all of out must match: the pages, the lists and the feed alike.
  EXPECT_EQ(tree_below(s.file("out")), tree_below(without.file("out")));
}

}  // namespace
}  // namespace diarygen::testing
