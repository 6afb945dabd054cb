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

#include "site_fixture.h"

namespace diarygen::testing {
namespace {

namespace stdfs = std::filesystem;

// The files below folder, relative to it, links included and not followed.
std::set<std::string> files_below(const std::string& folder) {
  std::set<std::string> files;
  for (const auto& e : stdfs::recursive_directory_iterator(folder)) {
    if (!e.is_directory() || e.is_symlink()) {
      files.insert(stdfs::relative(e.path(), folder).string());
    }
  }
  return files;
}

// Those files and their bytes.
std::map<std::string, std::string> contents_below(const std::string& folder) {
  std::map<std::string, std::string> contents;
  for (const std::string& f : files_below(folder)) contents[f] = read_bytes(folder + "/" + f);
  return contents;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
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
};

const size_fault kSizeFaults[] = {
    {"page", "out/a.html",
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
  write_entries("old");
  ASSERT_EQ(s.run(options).exit_status, 0);
  const std::map<std::string, std::string> old_pages = contents_below(s.file("out"));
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
  EXPECT_EQ(contents_below(s.file("out")), old_pages);
}

TEST_F(unprivileged_site, ReadOnlyConfigIsKeptAndFailsTheRun) {
  write_entries("old");
  ASSERT_EQ(s.run(options).exit_status, 0);
  const std::string old_config = read_bytes(s.file("config.txt"));

  write_entries("new");
  make_read_only(s.file("config.txt"));
  const run_result r = s.run(options);
  EXPECT_TRUE(contains(r.output_utf8(), "fail to open output file, config.txtdone\n"))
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
  const std::string deep = repeated("d/", 1000);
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
            (std::set<std::string>{"a.html", "2009/b.html", "index.html", "index.rdf",
                                   "category/category0.html", "month/2009.1.html"}));
}

// Like any file that cannot be opened.
TEST(Robustness, DanglingLinkIsAnEntryWithoutContent) {
  site s;
  stdfs::create_symlink(s.file("missing.txt"), s.file("src/gone.txt"));
  const run_result r = s.run();
  ASSERT_EQ(r.exit_status, 0) << r.output_utf8();
  EXPECT_EQ(s.read("out/gone.html"), "|[<a href=\"http://example.org/gone.html\"></a>]|||\n");
}

// --- file names ----------------------------------------------------------------------------------

TEST(Robustness, OddFileNamesKeepTheirBytes) {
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

// The root and 1,000 levels below it, and 100,000 levels on one line.
TEST(Robustness, ConfigNestedBeyondTheBoundIsNotWellFormed) {
  for (const std::string& nested :
       {nested_chain(1000), repeated("<a>", 100000) + repeated("</a>", 100000)}) {
    site s;
    s.write("config.txt", site::default_config(nested));
    const std::string config = read_bytes(s.file("config.txt"));
    const run_result r = s.run();
    EXPECT_EQ(r.output, "basic_xml<CharT> search string not found\n");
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
