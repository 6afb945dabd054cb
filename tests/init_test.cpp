// diarygen init on the real binary: a new site in a new, empty or current folder that builds at
// once, the refusal of a folder that is not empty, --force, and a write that fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "site_fixture.h"

#ifndef DIARYGEN_SKELETON
#define DIARYGEN_SKELETON "skeleton"
#endif

namespace diarygen::testing {
namespace {

namespace stdfs = std::filesystem;

// The site init makes, with the sample entry's time line as given, as tree_below gives it: the
// skeleton's files byte for byte, its folders without their .gitkeep.
file_tree skeleton_site(const std::string& time_line) {
  file_tree site;
  for (const auto& e : stdfs::recursive_directory_iterator(DIARYGEN_SKELETON)) {
    const std::string relative = stdfs::relative(e.path(), DIARYGEN_SKELETON).string();
    if (e.is_directory()) {
      site[relative + "/"] = "";
    } else if (e.path().filename() != ".gitkeep") {
      site[relative] = read_bytes(e.path().string());
    }
  }
  std::string& welcome = site["in/welcome.txt"];
  const size_t line = welcome.find("%entry_time\n") + 12;
  welcome.replace(line, welcome.find('\n', line) - line, time_line);
  return site;
}

std::string sample_time_line(const std::string& site) {
  const std::string welcome = read_bytes(site + "/in/welcome.txt");
  const size_t line = welcome.find("%entry_time\n") + 12;
  return welcome.substr(line, welcome.find('\n', line) - line);
}

run_result init(const std::string& folder, const std::vector<std::string>& args) {
  run_options options = with_args(args);
  options.split_error_output = true;
  return run_diarygen(folder, options);
}

// What init prints for a new site named prefix from where it runs, every folder made.
std::string made_lines(const std::string& prefix) {
  std::string lines;
  for (const char* line :
       {"write config.txt", "write entry.html", "write archive.html", "write header.html",
        "write rss.rdf", "make in", "write in/welcome.txt", "make out", "write out/style.css",
        "make out/category", "make out/month"}) {
    const std::string text = line;
    const size_t blank = text.find(' ');
    lines += text.substr(0, blank + 1) + prefix + text.substr(blank + 1) + "\n";
  }
  return lines;
}

std::string next_commands(const std::string& dash_c) {
  if (kTestsWindowsProgram) {
    return "Next, build the site, then open out/index.html in a browser:\n  diarygen" + dash_c +
           "\n";
  }
  return "Next, build the site, then preview it while you write (Ctrl-C ends the preview):\n"
         "  diarygen" +
         dash_c + "\n  diarygen serve" + dash_c + "\n";
}

// A new, an empty and the current folder, named in every way: the site is the skeleton with the
// time of now, every line says what was made, and the commands printed build it at once.
TEST(Init, MakesASiteThatBuildsAtOnce) {
  struct init_case {
    const char* name;
    std::vector<std::string> folders;  // made before, below the temporary folder
    std::string runs_in;               // where diarygen starts, below the temporary folder
    std::vector<std::string> args;
    std::string site;      // the site folder made, below the temporary folder
    std::string printed;   // what each line's name begins with
    std::string dash_c;    // the -C of the commands printed
    std::string made_too;  // the lines of folders made above the site
  };
  const init_case cases[] = {
      {"a new folder",
       {},
       "",
       {"init", "mydiary"},
       "mydiary",
       "mydiary/",
       " -C mydiary",
       "make mydiary\n"},
      {"new folders above it",
       {},
       "",
       {"init", "a/b/my diary"},
       "a/b/my diary",
       "a/b/my diary/",
       " -C 'a/b/my diary'",
       "make a\nmake a/b\nmake a/b/my diary\n"},
      {"an empty folder", {"empty"}, "", {"init", "empty"}, "empty", "empty/", " -C empty", ""},
      {"the current folder", {"here"}, "here", {"init"}, "here", "", "", ""},
      {"the current folder as .", {"here"}, "here", {"init", "."}, "here", "", "", ""},
      {"after -C",
       {"base"},
       "",
       {"-C", "base", "init", "site"},
       "base/site",
       "base/site/",
       " -C base/site",
       "make base/site\n"},
      {"after -C, here", {"base"}, "", {"init", "-C", "base"}, "base", "base/", " -C base", ""},
      {"a Japanese name",
       {},
       "",
       {"init", "\xe6\x97\xa5\xe8\xa8\x98"},
       "\xe6\x97\xa5\xe8\xa8\x98",
       "\xe6\x97\xa5\xe8\xa8\x98/",
       " -C '\xe6\x97\xa5\xe8\xa8\x98'",
       "make \xe6\x97\xa5\xe8\xa8\x98\n"},
  };
  for (const init_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    for (const std::string& folder : c.folders) stdfs::create_directories(dir.file(folder));
    run_options options = with_args(c.args);
    options.split_error_output = true;
    options.lc_all = "C.UTF-8";
    const std::time_t start = std::time(nullptr);
    const run_result r = run_diarygen(dir.file(c.runs_in), options);
    const std::time_t end = std::time(nullptr);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.error_output, "");
    EXPECT_EQ(r.output, printed_text(c.made_too + made_lines(c.printed) + next_commands(c.dash_c)));

    const std::string site = dir.file(c.site);
    const std::string time_line = sample_time_line(site);
    const std::vector<std::string> now = run_times(start, end, "%Y.%m.%d.%H.%M.%S");
    EXPECT_NE(std::find(now.begin(), now.end(), time_line), now.end()) << time_line;
    EXPECT_EQ(tree_below(site), skeleton_site(time_line));

    // The plain run of the commands printed: every page, and config.txt as it was.
    run_options utf8_console;
    utf8_console.lc_all = "C.UTF-8";
    const run_result built = run_diarygen(site, utf8_console);
    EXPECT_EQ(built.exit_status, 0) << built.output;
    EXPECT_TRUE(contains(built.output, printed_text("write " + site + "/out/welcome.html\n")))
        << built.output;
    EXPECT_TRUE(contains(built.output, printed_text("write " + site + "/out/index.html\n")));
    EXPECT_TRUE(contains(built.output, printed_text("write utf8 " + site + "/out/index.rdf\n")));
    EXPECT_TRUE(contains(built.output, "\nskip config.txt\ndone\n")) << built.output;
    EXPECT_EQ(read_bytes(site + "/config.txt"), read_bytes(DIARYGEN_SKELETON "/config.txt"));
    const run_result again = run_diarygen(site, utf8_console);
    EXPECT_FALSE(contains(again.output, printed_text("write " + site + "/out/welcome")))
        << again.output;
  }
}

// A folder that holds anything, hidden names included, or that is no folder, is refused before
// anything is made; so is a folder above it that is a file.
TEST(Init, RefusesAFolderThatIsNotEmptyTouchingNothing) {
  struct refusal_case {
    const char* name;
    std::map<std::string, std::string> files;  // below the temporary folder
    std::vector<std::string> args;
    std::string error;
  };
  const std::string not_empty =
      " is not empty: init makes a site in a new or empty folder (with --force it adds what a site"
      " lacks and writes over nothing)\n";
  const refusal_case cases[] = {
      {"a file in it",
       {{"site/notes.txt", "mine"}},
       {"init", "site"},
       "diarygen: site" + not_empty},
      {"a hidden folder",
       {{"site/.git/HEAD", "ref"}},
       {"init", "site"},
       "diarygen: site" + not_empty},
      {"an old site",
       {{"site/config.txt", "<config></config>"}, {"site/src/a.txt", "%p\na\n%p\n"}},
       {"init", "site"},
       "diarygen: site" + not_empty},
      {"the current folder", {{"notes.txt", "mine"}}, {"init"}, "diarygen: ." + not_empty},
      {"a file", {{"site", "mine"}}, {"init", "site"}, "diarygen: site is no folder\n"},
      {"a file above",
       {{"site", "mine"}},
       {"init", "site/diary"},
       "diarygen: filesystem error: cannot create directory: File exists [site]\n"},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    for (const auto& [name, bytes] : c.files) write_bytes(dir.file(name), bytes);
    const auto before = tree_below(dir.path());
    const run_result r = init(dir.path(), c.args);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.error_output, c.error);
    EXPECT_EQ(tree_below(dir.path()), before);
  }
}

// --force adds what a site lacks and writes over nothing: the user's files, their entries and
// their folders stay as they are, and the sample entry joins only an input folder without
// entries.
TEST(Init, ForceAddsWhatIsMissingAndWritesOverNothing) {
  struct force_case {
    const char* name;
    std::map<std::string, std::string> files;  // in the site folder beforehand
    std::vector<std::string> folders;
    std::string printed;  // what init prints but the commands
    bool sample_added;
  };
  const std::map<std::string, std::string> mine = {{"config.txt", "<config>mine</config>"},
                                                   {"entry.html", "my template"},
                                                   {"in/2025/a.txt", "%p\nmine\n%p\n"},
                                                   {"out/style.css", "my style"}};
  const force_case cases[] = {
      {"another file", {{"notes.txt", "mine"}}, {}, made_lines("site/"), true},
      {"the user's site",
       mine,
       {"out/month"},
       "keep site/config.txt\nkeep site/entry.html\nwrite site/archive.html\n"
       "write site/header.html\nwrite site/rss.rdf\nkeep site/in\nkeep site/out/style.css\n"
       "make site/out/category\nkeep site/out/month\n",
       false},
      {"an empty input folder",
       {{"config.txt", "<config>mine</config>"}},
       {"in"},
       "keep site/config.txt\nwrite site/entry.html\nwrite site/archive.html\n"
       "write site/header.html\nwrite site/rss.rdf\nwrite site/in/welcome.txt\nmake site/out\n"
       "write site/out/style.css\nmake site/out/category\nmake site/out/month\n",
       true},
  };
  for (const force_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    for (const auto& [name, bytes] : c.files) write_bytes(dir.file("site/" + name), bytes);
    for (const std::string& folder : c.folders)
      stdfs::create_directories(dir.file("site/" + folder));
    const run_result r = init(dir.path(), {"init", "--force", "site"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.error_output, "");
    EXPECT_EQ(r.output, c.printed + next_commands(" -C site"));

    auto expected = skeleton_site(c.sample_added ? sample_time_line(dir.file("site")) : "");
    if (!c.sample_added) expected.erase("in/welcome.txt");
    for (const auto& [name, bytes] : c.files) {
      for (stdfs::path p = stdfs::path(name).parent_path(); !p.empty(); p = p.parent_path()) {
        expected[p.string() + "/"] = "";
      }
      expected[name] = bytes;
    }
    EXPECT_EQ(tree_below(dir.file("site")), expected);

    // Again: every file and folder is there, and nothing changes.
    const auto made = tree_below(dir.file("site"));
    const run_result again = init(dir.path(), {"init", "--force", "site"});
    EXPECT_EQ(again.exit_status, 0);
    for (const char* told : {"\nwrite ", "\nmake "}) {
      EXPECT_FALSE(contains("\n" + again.output, told)) << again.output;
    }
    EXPECT_EQ(tree_below(dir.file("site")), made);
  }
}

// -q leaves only the commands; a write that fails says which file and why, and leaves no part of
// it; a usage error touches nothing.
TEST(Init, QuietFailedAndWrongCommandLines) {
  SKIP_UNLESS_POSIX_PROGRAM("faults preloaded with LD_PRELOAD");
  temp_dir dir;
  const run_result quiet = init(dir.path(), {"init", "-q", "site"});
  EXPECT_EQ(quiet.exit_status, 0);
  EXPECT_EQ(quiet.output, next_commands(" -C site"));

  run_options full = with_args({"init", "full"});
  full.split_error_output = true;
  full.fault = "write:" + std::to_string(ENOSPC) + ":full/rss.rdf";
  const run_result r = run_diarygen(dir.path(), full);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.output,
            "make full\nwrite full/config.txt\nwrite full/entry.html\nwrite full/archive.html\n"
            "write full/header.html\n");
  EXPECT_EQ(r.error_output, "diarygen: cannot write full/rss.rdf: No space left on device\n");
  EXPECT_FALSE(stdfs::exists(dir.file("full/rss.rdf")));

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"init", "a", "b"}, std::vector<std::string>{"init", "--forse"},
        std::vector<std::string>{"serve", "init"}, std::vector<std::string>{"init", "--edit"}}) {
    temp_dir empty;
    const run_result wrong = init(empty.path(), args);
    EXPECT_EQ(wrong.exit_status, 2) << args[1];
    EXPECT_EQ(wrong.output, "");
    EXPECT_TRUE(stdfs::is_empty(empty.path()));
  }
}

}  // namespace
}  // namespace diarygen::testing
