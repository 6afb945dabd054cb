// The real binary under faults and hostile site folders: writes cut short by the file-size
// limit, read-only files and folders, huge and deep inputs, links, odd file names and names
// that would lead out of the site.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "site_fixture.h"
#include "temp_dir.h"
#include "text_helpers.h"

namespace diarygen::testing {
namespace {

namespace stdfs = std::filesystem;

// The names of the files and links below folder, relative to it, without its folders.
std::set<std::string> files_below(const std::string& folder) {
  std::set<std::string> files;
  for (const auto& item : tree_below(folder)) {
    if (item.first.back() != '/') files.insert(item.first);
  }
  return files;
}

std::string repeated(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// config.txt with the category list replaced by items.
std::string config_with_categories(const std::string& items, const std::string& extra = "") {
  std::string config = site::default_config(extra);
  const std::string empty = "\t<category></category>";
  return config.replace(config.find(empty), empty.size(), "\t<category>" + items + "</category>");
}

// --- writes cut short by the file-size limit ---------------------------------------------------

constexpr long kSizeLimit = 4096;

struct size_fault {
  const char* name;
  const char* victim;         // the file whose new text exceeds the limit, relative to the site
  void (*grow)(const site&);  // makes the victim's new text exceed the limit
  void (*before)(const site&) = nullptr;  // makes its old text, before the first run
};

const size_fault kSizeFaults[] = {
    {"page that grows", "out/a.html",
     [](const site& s) {
       // A raw block is not part of the feed, and b stays the index page.
       s.write("src/a.txt", "%entry_name\nA\n%entry_time\n2009.01.01.00.00.00\n%\n" +
                                repeated("0123456789", 1000) + "\n%\n");
     }},
    {"feed", "out/index.rdf",
     [](const site& s) {
       // The feed's descriptions are in no page.
       s.write("src/a.txt", "%entry_name\nA\n%entry_time\n2009.01.01.00.00.00\n%rss\n" +
                                repeated("0123456789", 1000) + "\n");
     }},
    {"page that shrinks", "out/a.html",
     [](const site& s) {
       s.write("src/a.txt", "%entry_name\nA\n%entry_time\n2009.01.01.00.00.00\n%\n" +
                                repeated("0123456789", 800) + "\n%\n");
     },
     [](const site& s) {
       // Already over the limit: the new text is shorter but still written past it.
       s.write("src/a.txt", "%entry_name\nA\n%entry_time\n2009.01.01.00.00.00\n%\n" +
                                repeated("9876543210", 1000) + "\n%\n");
     }},
    {"config.txt", "config.txt",
     [](const site& s) {
       s.write("src/a.txt",
               "%entry_name\nA\n%entry_time\n2009.01.01.00.00.00\n%entry_category\nnew\n");
     }},
};

TEST(Robustness, WriteCutShortByTheFileSizeLimitKeepsTheOldFileAndFailsTheRun) {
  for (const size_fault& fault : kSizeFaults) {
    site s;
    // Known settings the run keeps, large enough that config.txt is already over the limit.
    s.write("config.txt",
            site::default_config("\t<notes>" + repeated("0123456789", 1000) + "</notes>\n"));
    s.write("src/a.txt", "%entry_name\nA\n%entry_time\n2009.01.01.00.00.00\n%p\nold\n%p\n");
    s.write("src/b.txt", "%entry_name\nB\n%entry_time\n2009.02.01.00.00.00\n");
    s.write("rss.rdf", "<rdf><%rdf_item></rdf>\n");
    if (fault.before != nullptr) fault.before(s);
    ASSERT_EQ(s.run().exit_status, 0) << fault.name;
    const std::string old_bytes = read_bytes(s.file(fault.victim));
    const std::set<std::string> old_files = files_below(s.dir().path());

    fault.grow(s);
    run_options limited;
    limited.file_size_limit = kSizeLimit;
    const run_result r = s.run(limited);
    // config.txt is named as the run opens it, in its current folder.
    const std::string victim(fault.victim);
    const std::string printed = victim == "config.txt" ? victim : s.file(victim);
    EXPECT_TRUE(contains(r.output_utf8(), "fail to write output file, " + printed))
        << fault.name << "\n"
        << r.output_utf8();
    EXPECT_TRUE(contains(r.output_utf8(), "done\n")) << fault.name;
    EXPECT_EQ(r.exit_status, 1) << fault.name;
    EXPECT_EQ(read_bytes(s.file(fault.victim)), old_bytes) << fault.name;
    // No temporary file stays behind; only the new category's page is new.
    std::set<std::string> files = files_below(s.dir().path());
    files.erase("out/category/category1.html");
    EXPECT_EQ(files, old_files) << fault.name;
  }
}

// --- read-only files and folders, as a user who is not root -------------------------------------

// A site run as a user whom file permissions bind: the current one unless it is root, else
// "nobody", to whom the site is handed over. Skipped when neither is possible.
class unprivileged_site : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) return;
    const struct passwd* pw = ::getpwnam("nobody");
    if (pw == nullptr) GTEST_SKIP() << "running as root and there is no user \"nobody\"";
    options.user = "nobody";
    stdfs::permissions(s.dir().path(), stdfs::perms::owner_all | stdfs::perms::group_read |
                                           stdfs::perms::group_exec | stdfs::perms::others_read |
                                           stdfs::perms::others_exec);
    hand_over(pw->pw_uid, pw->pw_gid);
    const run_result probe = s.run(options);
    if (probe.exit_status >= 125) {
      GTEST_SKIP() << "cannot run " << DIARYGEN_BINARY << " as nobody (status " << probe.exit_status
                   << ")";
    }
  }

  void hand_over(uid_t uid, gid_t gid) const {
    ASSERT_EQ(::lchown(s.dir().path().c_str(), uid, gid), 0);
    for (const auto& e : stdfs::recursive_directory_iterator(s.dir().path())) {
      ASSERT_EQ(::lchown(e.path().c_str(), uid, gid), 0);
    }
  }

  // Entry files the second run turns into changed pages, a changed feed and a new category.
  void write_entries(const std::string& text) const {
    s.write("src/a.txt",
            "%entry_name\nA\n%entry_time\n2009.01.01.00.00.00\n%p\n" + text + "\n%p\n");
    s.write("src/b.txt",
            "%entry_name\nB\n%entry_time\n2009.02.01.00.00.00\n%entry_category\n" + text + "\n");
  }

  site s;
  run_options options;
};

void make_read_only(const std::string& file) {
  stdfs::permissions(
      file, stdfs::perms::owner_write | stdfs::perms::group_write | stdfs::perms::others_write,
      stdfs::perm_options::remove);
}

TEST_F(unprivileged_site, ReadOnlyOutputFolderKeepsEveryPageAndFailsTheRun) {
  SKIP_UNLESS_POSIX_PROGRAM("another user, and folder permissions");
  write_entries("old");
  ASSERT_EQ(s.run(options).exit_status, 0);
  const file_tree old_pages = tree_below(s.file("out"));
  ASSERT_TRUE(old_pages.count("a.html"));

  write_entries("new");
  for (const char* folder : {"out", "out/category", "out/month"}) make_read_only(s.file(folder));
  const run_result r = s.run(options);
  const std::string console = r.output_utf8();
  EXPECT_TRUE(contains(console, "fail to open output file (utf8), " + s.file("out/index.rdf")))
      << console;
  for (const char* page : {"a.html", "category/category2.html"}) {
    EXPECT_TRUE(contains(console, "fail to open output file, " + s.file("out/") + page))
        << page << "\n"
        << console;
  }
  EXPECT_TRUE(contains(console, "write config.txt\ndone\n")) << console;
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(tree_below(s.file("out")), old_pages);
}

TEST_F(unprivileged_site, ReadOnlyConfigIsKeptAndFailsTheRun) {
  SKIP_UNLESS_POSIX_PROGRAM("another user, and file permissions");
  write_entries("old");
  ASSERT_EQ(s.run(options).exit_status, 0);
  const std::string old_config = read_bytes(s.file("config.txt"));

  write_entries("new");
  make_read_only(s.file("config.txt"));
  const run_result r = s.run(options);
  EXPECT_TRUE(
      contains(r.output_utf8(),
               "fail to open output file, config.txt\nconfig.txt: Permission denied\ndone\n"))
      << r.output_utf8();
  EXPECT_TRUE(contains(r.output_utf8(), "write " + s.file("out/a.html") + "\n"));
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(read_bytes(s.file("config.txt")), old_config);
}

// --- huge and deep inputs ------------------------------------------------------------------------

TEST(Robustness, FiftyMegabyteEntryBecomesItsPage) {
  site s;
  // 100 bytes a line in code page 932 with CR LF.
  const std::string body = repeated(repeated("日記0123456789", 7) + "\n", 500000);
  s.write("src/big.txt", "%entry_name\nBig\n%entry_time\n2009.01.01.00.00.00\n%\n" + body + "%\n");
  ASSERT_GE(stdfs::file_size(s.file("src/big.txt")), 50u * 1000 * 1000);
  const run_result r = s.run();
  ASSERT_EQ(r.exit_status, 0) << r.output_utf8();
  EXPECT_EQ(read_bytes(s.file("out/big.html")),
            cp932("Big|[<a href=\"http://example.org/big.html\">Big</a>]|" + body + "||\n"));
}

TEST(Robustness, MillionLineParagraphBecomesOneParagraph) {
  site s;
  s.write("src/long.txt", "%entry_name\nLong\n%p\n" + repeated("line\n", 1000000) + "%p\n");
  const run_result r = s.run();
  ASSERT_EQ(r.exit_status, 0) << r.output_utf8();
  EXPECT_EQ(s.read("out/long.html"),
            "Long|[<a href=\"http://example.org/long.html\">Long</a>]|<p>" +
                repeated("line<br/>", 999999) + "line</p>||\n");
}

TEST(Robustness, ThousandFoldersDeepIsWalkedAndMirrored) {
  site s;
  // Under Wine each file operation resolves its path a component at a time, so a tree's cost
  // grows with the cube of its depth (1,000 folders take two minutes there); 250 is still a path
  // twice the length of the Windows limit of 260 characters.
  const std::string deep = repeated("d/", kTestsWindowsProgram ? 250 : 1000);
  s.write("src/" + deep + "e.txt", "%entry_name\nDeep\n");
  const run_result r = s.run();
  ASSERT_EQ(r.exit_status, 0) << r.output_utf8();
  EXPECT_TRUE(contains(s.read("out/" + deep + "e.html"), "http://example.org/" + deep + "e.html"));
}

// --- links ---------------------------------------------------------------------------------------

TEST(Robustness, LinksBackUpTheTreeAreNotWalkedAgain) {
  site s;
  s.write("src/a.txt", "%entry_name\nA\n%entry_time\n2009.01.01.00.00.00\n");
  s.write("src/2009/b.txt", "%entry_name\nB\n%entry_time\n2009.01.02.00.00.00\n");
  stdfs::create_directory_symlink(".", s.file("src/self"));
  stdfs::create_directory_symlink("..", s.file("src/2009/input"));
  // The site folder holds the templates and config.txt, which are not entries.
  stdfs::create_directory_symlink("../..", s.file("src/2009/site"));
  stdfs::create_directory_symlink("/", s.file("src/root"));
  const run_result r = s.run();
  ASSERT_EQ(r.exit_status, 0) << r.output_utf8();
  EXPECT_EQ(files_below(s.file("out")),
            (std::set<std::string>{".diarygen-files", "a.html", "2009/b.html", "index.html",
                                   "index.rdf", "category/category0.html", "month/2009.1.html"}));
}

struct link {
  std::string name;  // relative to the site
  std::string target;
};

void make_links(const site& s, const std::vector<link>& links) {
  for (const link& l : links) {
    stdfs::create_directories(stdfs::path(s.file(l.name)).parent_path());
    stdfs::create_symlink(l.target, s.file(l.name));
  }
}

// Entries of one time, so that the pages besides the entry pages are always the same.
void write_entries(const site& s, const std::vector<std::string>& sources) {
  for (const std::string& source : sources) {
    s.write(source, "%entry_name\nE\n%entry_time\n2009.01.01.00.00.00\n");
  }
}

struct walk_case {
  const char* name;
  std::vector<std::string> sources;  // entry files, relative to the site
  std::vector<link> links;
  std::vector<std::string> pages;  // the entry pages expected below out/
};

std::vector<link> links_to(const std::string& target, int count) {
  std::vector<link> links;
  for (int i = 0; i < count; ++i) links.push_back({"src/l" + std::to_string(i), target});
  return links;
}

std::vector<std::string> pages_below_links(const std::string& page, int count) {
  std::vector<std::string> pages;
  for (int i = 0; i < count; ++i) pages.push_back("l" + std::to_string(i) + "/" + page);
  return pages;
}

const walk_case kWalkCases[] = {
    {"two links to one folder outside the input folder",
     {"shared/a.txt"},
     {{"src/x", "../shared"}, {"src/y", "../shared"}},
     {"x/a.html", "y/a.html"}},
    {"a link to a folder that is walked anyway",
     {"src/2009/b.txt"},
     {{"src/again", "2009"}},
     {"2009/b.html", "again/b.html"}},
    {"two folders linking each other",
     {"src/a/p.txt", "src/b/q.txt"},
     {{"src/a/to_b", "../b"}, {"src/b/to_a", "../a"}},
     {"a/p.html", "a/to_b/q.html", "b/q.html", "b/to_a/p.html"}},
    {"links to folders on the path down",
     {"src/2009/01/b.txt"},
     {{"src/2009/01/month", "."}, {"src/2009/01/year", ".."}, {"src/2009/01/input", "../.."}},
     {"2009/01/b.html"}},
    {"two links in each folder to the one above",
     {"src/a/b/c.txt"},
     {{"src/a/up1", ".."}, {"src/a/up2", ".."}, {"src/a/b/up1", ".."}, {"src/a/b/up2", ".."}},
     {"a/b/c.html"}},
    {"links to the folders above the input folder",
     {"src/a.txt"},
     {{"src/site", ".."}, {"src/root", "/"}, {"src/tmp", stdfs::temp_directory_path().string()}},
     {"a.html"}},
    {"a link out of the input folder and back into it",
     {"shared/a.txt"},
     {{"src/x", "../shared"}, {"shared/back", "../src"}},
     {"x/a.html"}},
    {"as many links to one folder as the walk follows",
     {"shared/a.txt"},
     links_to("../shared", 100),
     pages_below_links("a.html", 100)},
};

// A folder is walked again by every other path that leads to it, its entries' pages mirroring
// each path; only a link to a folder on the way down to it (or above the input folder) is cut.
TEST(Robustness, LinksAreWalkedByEveryPathThatIsNoLoop) {
  for (const walk_case& c : kWalkCases) {
    site s;
    write_entries(s, c.sources);
    make_links(s, c.links);
    const run_result r = s.run();
    ASSERT_EQ(r.exit_status, 0) << c.name << "\n" << r.output_utf8();
    std::set<std::string> expected = {".diarygen-files", "index.html", "index.rdf",
                                      "category/category0.html", "month/2009.1.html"};
    expected.insert(c.pages.begin(), c.pages.end());
    EXPECT_EQ(files_below(s.file("out")), expected) << c.name;
    for (const std::string& page : c.pages) {
      EXPECT_TRUE(contains(s.read("out/" + page), "http://example.org/" + page + "\""))
          << c.name << ": " << page;
    }
  }
}

struct multiplying_case {
  const char* name;
  int levels;                // folders src/l0 ... in a chain
  int links_per_level;       // links in each to the next
  const char* end_of_chain;  // the folder every path leads to, relative to src/
};

// A walk that would cost 2^25 times one walk of the chain, one with 4^4 paths, and 101 links to
// one folder: each is more than the walk follows to one folder.
const multiplying_case kMultiplyingCases[] = {
    {"25 levels of 2 links", 25, 2, "l25"},
    {"4 levels of 4 links", 4, 4, "l4"},
    {"101 links to one folder", 1, 101, "l1"},
};

TEST(Robustness, LinksThatMultiplyTheWalkEndTheRunBeforeAnythingIsWritten) {
  for (const multiplying_case& c : kMultiplyingCases) {
    site s;
    const std::string end = c.end_of_chain;
    write_entries(s, {"src/" + end + "/a.txt"});
    std::vector<link> links;
    for (int level = 0; level < c.levels; ++level) {
      const std::string folder = "src/l" + std::to_string(level) + "/";
      for (int i = 0; i < c.links_per_level; ++i) {
        links.push_back({folder + std::to_string(i), "../l" + std::to_string(level + 1)});
      }
    }
    make_links(s, links);
    const std::string config = read_bytes(s.file("config.txt"));
    const run_result r = s.run();
    EXPECT_EQ(r.exit_status, 1) << c.name;
    // The folder is named by the path that reached it once too often: which one depends on the
    // order of the listings.
    const std::string prefix =
        "too many paths to one folder, more than 100 through links, folder=" + s.file("src/l");
    ASSERT_EQ(r.output.substr(0, prefix.size()), prefix) << c.name << "\n" << r.output;
    ASSERT_EQ(r.output.back(), '\n') << c.name;
    const std::string named = r.output.substr(prefix.size() - 1, r.output.size() - prefix.size());
    EXPECT_TRUE(stdfs::equivalent(s.file("src/" + end), s.file("src/") + named))
        << c.name << ": " << named;
    EXPECT_EQ(files_below(s.file("out")), std::set<std::string>()) << c.name;
    EXPECT_EQ(read_bytes(s.file("config.txt")), config) << c.name;
  }
}

// Named in the order of the listing: the link makes the entry, or ends the run, at its place.
struct dangling_case {
  const char* name;
  link dangling;
};

const dangling_case kDanglingCases[] = {
    {"beside the entries", {"src/gone.txt", "missing.txt"}},
    {"in a subfolder", {"src/2009/gone.txt", "../../nowhere/x.txt"}},
    {"named like a folder", {"src/2010", "missing-folder"}},
};

// Its target has no time, and an empty page in its place would be the newest: the home page.
TEST(Robustness, DanglingLinkEndsTheRunBeforeAnythingIsWritten) {
  SKIP_UNLESS_POSIX_PROGRAM("symbolic links");
  for (const dangling_case& c : kDanglingCases) {
    site s;
    write_entries(s, {"src/a.txt", "src/2009/b.txt"});
    make_links(s, {c.dangling});
    const std::string config = read_bytes(s.file("config.txt"));
    const run_result r = s.run();
    EXPECT_EQ(r.output,
              "filesystem error: cannot get the last write time: No such file or "
              "directory [" +
                  s.file(c.dangling.name) + "]\n")
        << c.name;
    EXPECT_EQ(r.exit_status, 1) << c.name;
    EXPECT_EQ(files_below(s.file("out")), std::set<std::string>()) << c.name;
    EXPECT_EQ(read_bytes(s.file("config.txt")), config) << c.name;
  }
}

// --- hidden names and editors' leftovers ---------------------------------------------------------

struct leftover_case {
  const char* name;
  std::map<std::string, std::string> files;  // relative to the site: bytes
  std::vector<link> links;
};

const std::string kSwapFile("b0VIM 9.0\0\0\0\0\x10\0\0\xa3\x8f\xff\xfe\x80\r\nU3210#\"! ", 33);

const leftover_case kLeftoverCases[] = {
    {"a swap file beside the entry being edited", {{"src/.a.txt.swp", kSwapFile}}, {}},
    {"an editor's lock link", {}, {{"src/.#a.txt", "me@host.1234:1700000000"}}},
    {"a version-control folder",
     {{"src/.git/HEAD", "ref: refs/heads/main\n"},
      {"src/.git/config", "[core]\n\tbare = false\n"},
      {"src/.git/objects/ab/cdef0123", std::string("x\x01\0\x9c\xff", 5)},
      {"src/.git/index", "DIRC\0\0\0\x02"}},
     {}},
    {"a hidden folder of entries",
     {{"src/.drafts/c.txt", cp932("%entry_name\n下書き\n%entry_time\n2009.03.01.00.00.00\n")}},
     {}},
    {"a backup beside its entry",
     {{"src/桜.txt~", cp932("%entry_name\n古い桜\n%entry_time\n2009.01.03.00.00.00\n")}},
     {}},
    {"an autosave", {{"src/#a.txt#", cp932("%entry_name\nA saved\n%p\nnot yet\n%p\n")}}, {}},
    {"leftovers in a subfolder, some of them dangling links",
     {{"src/2009/.b.txt.swp", kSwapFile},
      {"src/2009/b.txt~", "%title\r\nold\r\n\r\n"},
      {"src/2009/.b.txt.un~", std::string("Vim\x9fUnDo\xe5\0", 11)}},
     {{"src/2009/.#b.txt", "me@host.1234:1700000000"},
      {"src/2009/#b.txt#", "gone"},
      {"src/2009/c.txt~", "gone"}}},
};

// A site with three entries; pages and console output are compared with the site folder's path
// taken out.
struct leftover_site {
  leftover_site() {
    s.write("src/a.txt", "%entry_name\nA\n%entry_time\n2009.01.01.00.00.00\n%p\na\n%p\n");
    s.write("src/桜.txt", "%entry_name\n桜\n%entry_time\n2009.01.02.00.00.00\n");
    s.write("src/2009/b.txt", "%entry_name\nB\n%entry_time\n2009.02.01.00.00.00\n");
  }

  std::string run_output() const {
    std::string output = s.run().output;
    const std::string folder = s.dir().path();
    for (size_t at = output.find(folder); at != std::string::npos; at = output.find(folder, at)) {
      output.replace(at, folder.size(), "SITE");
    }
    return output;
  }

  site s;
};

// Published as pages, or ending the run with a syntax error, they were what a diary kept with
// an editor and under version control holds; they are passed over without a word.
TEST(Robustness, HiddenNamesAndEditorsLeftoversAreNoEntries) {
  const leftover_site clean;
  const std::string clean_output = clean.run_output();
  const file_tree clean_pages = tree_below(clean.s.file("out"));
  ASSERT_EQ(clean_pages.count("桜.html"), 1u);
  const std::string clean_config = read_bytes(clean.s.file("config.txt"));
  for (const leftover_case& c : kLeftoverCases) {
    const leftover_site with;
    for (const auto& [file, bytes] : c.files) write_bytes(with.s.file(file), bytes);
    make_links(with.s, c.links);
    EXPECT_EQ(with.run_output(), clean_output) << c.name;
    EXPECT_EQ(tree_below(with.s.file("out")), clean_pages) << c.name;
    EXPECT_EQ(read_bytes(with.s.file("config.txt")), clean_config) << c.name;
  }
}

// --- file names ----------------------------------------------------------------------------------

TEST(Robustness, OddFileNamesKeepTheirBytes) {
  SKIP_UNLESS_POSIX_PROGRAM(
      "file names holding characters Windows refuses in names (\" < > | * ? :)");
  const std::string names[] = {
      "with space",
      "quotes \"'",
      "$(touch pwned);|&`<>*?!#~",
      "日記",
      "\xff\xfe bytes",
      "\x93\xfa\x8b\x4c in code page 932",
      "-starts with dash",
      "trailing space ",
  };
  site s;
  for (const std::string& name : names) {
    write_bytes(s.file("src/" + name + ".txt"), cp932("%entry_name\nx\n"));
    write_bytes(s.file("src/" + name + "/in.txt"), cp932("%entry_name\ny\n"));
  }
  const run_result r = s.run();
  ASSERT_EQ(r.exit_status, 0) << r.output_utf8();
  for (const std::string& name : names) {
    EXPECT_TRUE(contains(read_bytes(s.file("out/" + name + ".html")), ">x</a>")) << name;
    EXPECT_TRUE(contains(read_bytes(s.file("out/" + name + "/in.html")), ">y</a>")) << name;
  }
  EXPECT_FALSE(file_exists(s.file("pwned")));
}

// A backslash in a name would be a separator in the path form, leading to another file, maybe
// outside the input folder. Such a name ends the run, naming it, before anything is read.
TEST(Robustness, NameWithABackslashEndsTheRunBeforeAnythingIsRead) {
  const std::string names[] = {"..\\x.txt", "..\\..\\x.txt", "a\\b.txt", "\\x.txt", "x\\"};
  for (const std::string& name : names) {
    site s;
    s.write("x.txt", "%entry_name\nOutside\n");
    s.write("src/a/b.txt", "%entry_name\nInside\n");
    s.write("src/" + name, "%entry_name\nHostile\n");
    const std::string config = read_bytes(s.file("config.txt"));
    const run_result r = s.run();
    EXPECT_EQ(r.output,
              "filesystem error: cannot list a name holding a backslash: Invalid argument [" +
                  s.file("src/" + name) + "]\n")
        << name;
    EXPECT_EQ(r.exit_status, 1) << name;
    EXPECT_EQ(files_below(s.file("out")), std::set<std::string>()) << name;
    EXPECT_EQ(read_bytes(s.file("config.txt")), config) << name;
  }
}

// --- config.txt ----------------------------------------------------------------------------------

// A chain of count nested elements "a", one level below the root, in the form config.txt is
// written back in.
std::string nested_chain(size_t count) {
  std::string text;
  for (size_t level = 1; level < count; ++level) text += std::string(level, '\t') + "<a>\n";
  text += std::string(count, '\t') + "<a></a>\n";
  for (size_t level = count - 1; level >= 1; --level) text += std::string(level, '\t') + "</a>\n";
  return text;
}

// The root and 1,000 levels below it, and 100,000 levels on one line; the line of the first
// element too deep is reported.
TEST(Robustness, ConfigNestedBeyondTheBoundIsNotWellFormed) {
  const std::pair<std::string, std::string> cases[] = {
      {nested_chain(1000), "1010"}, {repeated("<a>", 100000) + repeated("</a>", 100000), "11"}};
  for (const auto& [nested, line] : cases) {
    site s;
    s.write("config.txt", site::default_config(nested));
    const std::string config = read_bytes(s.file("config.txt"));
    const run_result r = s.run();
    EXPECT_EQ(r.output, "basic_xml<CharT> search string not found\nconfig.txt:" + line +
                            ": not well formed: elements nested too deep\n");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(read_bytes(s.file("config.txt")), config);
  }
}

// The root and 999 levels below it.
TEST(Robustness, ConfigNestedUpToTheBoundIsReadAndWrittenBack) {
  site s;
  s.write("config.txt", site::default_config(nested_chain(999)));
  s.write("src/a.txt", "%entry_name\nA\n");
  const run_result r = s.run();
  EXPECT_EQ(r.exit_status, 0) << r.output_utf8();
  EXPECT_EQ(s.read("config.txt"),
            config_with_categories("\n\t\t<item>未分類</item>\n\t", nested_chain(999)));
}

}  // namespace
}  // namespace diarygen::testing
