// diarygen new on the real binary: an entry of now in the site's encoding that the next run
// shows, its names, the names refused, a folder that is no site, and --edit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "site_fixture.h"

namespace diarygen::testing {
namespace {

namespace stdfs = std::filesystem;

const char kMark[] = "\xef\xbb\xbf";

// Japanese words of the cases, in UTF-8.
const std::string kSea = "\xe6\xb5\xb7\xe3\x81\xb8";    // 海へ
const std::string kDiary = "\xe6\x97\xa5\xe8\xa8\x98";  // 日記
const std::string kYen = "\xc2\xa5";                    // ¥

// The kinds of site an entry is written to.
enum class site_kind {
  made_by_init,  // UTF-8 with LF, input folder in/, the skeleton's templates, values as written
  cp932,  // code page 932 with CR LF, input folder src/, templates "<%title>|<%header>|...", values
          // read as formats
  cp932_as_written,  // the same with <formats>off</formats>
  utf8_marked,       // the same as cp932 with config.txt in UTF-8 with the byte-order mark
  utf8_named,        // the same as cp932 with <encoding>utf-8</encoding>: UTF-8 pages
  utf8_detected,     // the same as cp932 with config.txt in UTF-8 as its Japanese text shows
};

// A site in dir/site of the kind; its input folder's name.
std::string make_site(const temp_dir& dir, site_kind kind) {
  const std::string site = dir.file("site");
  if (kind == site_kind::made_by_init) {
    EXPECT_EQ(run_diarygen(dir.path(), with_args({"init", "-q", "site"})).exit_status, 0);
    return "in";
  }
  for (const char* folder : {"src", "out/category", "out/month"}) {
    stdfs::create_directories(site + "/" + folder);
  }
  const std::string config =
      site::default_config(kind == site_kind::cp932_as_written ? "\t<formats>off</formats>\n"
                           : kind == site_kind::utf8_named     ? "\t<encoding>utf-8</encoding>\n"
                           : kind == site_kind::utf8_detected  ? "\t<note>" + kDiary + "</note>\n"
                                                               : "");
  write_bytes(site + "/config.txt", kind == site_kind::utf8_marked ? kMark + crlf_line_ends(config)
                                    : kind == site_kind::utf8_detected ? crlf_line_ends(config)
                                                                       : cp932(config));
  // In UTF-8 where the site is, as its Japanese text shows.
  write_bytes(site + "/entry.html",
              kind == site_kind::utf8_detected
                  ? crlf_line_ends("<%title>|<%header>|<%entry_body>\n<!-- " + kDiary + " -->\n")
                  : cp932("<%title>|<%header>|<%entry_body>\n"));
  write_bytes(site + "/archive.html", cp932("<%entry>\n"));
  write_bytes(site + "/header.html", cp932("[<%entry_name>]"));
  write_bytes(site + "/rss.rdf", cp932("<rdf><%rdf_li></rdf>\n"));
  return "src";
}

run_result run_new(const std::string& folder, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& environment = {}) {
  run_options options = with_args(args);
  options.split_error_output = true;
  options.lc_all = "C.UTF-8";
  options.environment = environment;
  return run_diarygen(folder, options);
}

// Text with CR LF line ends with LF ones.
std::string crlf_as_lf(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    if (c == '\n' && !text.empty() && text.back() == '\r') text.pop_back();
    text += c;
  }
  return text;
}

// The value line after a directive line of an entry's text.
std::string value_after(const std::string& text, const std::string& directive) {
  const size_t at = text.find(directive + "\n");
  if (at == std::string::npos) return "(none)";
  const size_t start = at + directive.size() + 1;
  return text.substr(start, text.find('\n', start) - start);
}

struct new_case {
  const char* name;
  site_kind kind;
  std::vector<std::string> args;  // after "new"
  std::string held;               // the title as the entry holds it, in UTF-8; empty for none
  std::string file;               // below the input folder; empty for the minute's name
  std::string begins;             // the bytes the file begins with
};

// For each kind of site and each way to give a title: the file is the minute's or the one
// given, in the site's encoding, its time now, its name the title or the date; the title's
// characters that a page would not show as typed are held as references. The next run shows the
// entry, its name and title as the entry holds them, however often a page reads them.
TEST(NewEntry, WritesAnEntryOfNowThatTheNextRunShows) {
  SKIP_UNLESS_POSIX_PROGRAM("a command line of bytes in code page 932");
  const new_case cases[] = {
      {"no title", site_kind::made_by_init, {}, "", "", "%entry_name\n"},
      {"a title", site_kind::made_by_init, {kSea}, kSea, "", "%entry_name\n" + kSea},
      // Values are inserted as written in the new site: the title is written as typed.
      {"format characters",
       site_kind::made_by_init,
       {"$5 \\n C:\\temp $& " + kYen + kSea},
       "$5 \\n C:\\temp $& " + kYen + kSea,
       "",
       "%entry_name\n$5"},
      // Where they are read as formats, "$" and the backslash are written as references.
      {"format characters read",
       site_kind::utf8_marked,
       {"$5 \\n C:\\temp $& " + kSea},
       "&#36;5 &#92;n C:&#92;temp &#36;& " + kSea,
       "",
       kMark + std::string("%entry_name\n&#36;")},
      {"two-byte characters only",
       site_kind::utf8_detected,
       {"caf\xc3\xa9"},
       "caf\xc3\xa9",
       "",
       kMark + std::string("%entry_name\ncaf\xc3\xa9\n")},
      {"a name given",
       site_kind::made_by_init,
       {"--name", "2026/spring.txt", "A"},
       "A",
       "2026/spring.txt",
       "%entry_name\nA\n"},
      {"code page 932",
       site_kind::cp932,
       {kDiary},
       kDiary,
       "",
       "%entry_name\r\n\x93\xfa\x8b\x4c\r\n"},
      // The yen sign would be the backslash's byte in code page 932.
      {"code page 932's yen sign",
       site_kind::cp932,
       {kYen + "1,000 $1"},
       "&#165;1,000 &#36;1",
       "",
       "%entry_name\r\n&#165;1,000 &#36;1\r\n"},
      {"code page 932's yen sign, values as written",
       site_kind::cp932_as_written,
       {kYen + "1,000 $1 \\"},
       "&#165;1,000 $1 \\",
       "",
       "%entry_name\r\n&#165;1,000 $1 \\\r\n"},
      {"a title in code page 932",
       site_kind::cp932,
       {"\x93\xfa\x8b\x4c", "--name", "a.txt"},
       kDiary,
       "a.txt",
       "%entry_name\r\n\x93\xfa\x8b\x4c\r\n"},
      // A site that names its encoding reads every entry in it: no mark is needed.
      {"two-byte characters only, the encoding named",
       site_kind::utf8_named,
       {"caf\xc3\xa9"},
       "caf\xc3\xa9",
       "",
       "%entry_name\ncaf\xc3\xa9\n"},
      {"config.txt with the mark",
       site_kind::utf8_marked,
       {"x"},
       "x",
       "",
       kMark + std::string("%entry_name\nx\n")},
  };
  for (const new_case& c : cases) {
    for (const bool from_outside : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (from_outside ? ", with -C" : ""));
      temp_dir dir;
      const std::string input = make_site(dir, c.kind);
      std::vector<std::string> args = {"new"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      if (from_outside) args.insert(args.end(), {"-C", "site"});
      const std::time_t start = std::time(nullptr);
      const run_result r = run_new(from_outside ? dir.path() : dir.file("site"), args);
      const std::time_t end = std::time(nullptr);
      ASSERT_EQ(r.exit_status, 0) << r.error_output;
      EXPECT_EQ(r.error_output, "");

      // The file: the one given, or the minute's of the time it holds.
      const std::string prefix = from_outside ? "site/" : "";
      ASSERT_TRUE(!r.output.empty() && r.output.back() == '\n');
      const std::string file = r.output.substr(0, r.output.size() - 1);
      ASSERT_EQ(file.rfind(prefix + input + "/", 0), 0u) << file;
      const std::string bytes = read_bytes(dir.file("site/" + file.substr(prefix.size())));
      EXPECT_EQ(bytes.rfind(c.begins, 0), 0u) << bytes;
      const bool cp932_site = c.kind == site_kind::cp932 || c.kind == site_kind::cp932_as_written;
      EXPECT_EQ(contains(bytes, "\r\n"), cp932_site);
      std::string text = cp932_site ? from_cp932(bytes) : bytes;
      if (text.rfind(kMark, 0) == 0) text = text.substr(3);
      const std::string time = value_after(text, "%entry_time");
      const std::vector<std::string> now = run_times(start, end, "%Y.%m.%d.%H.%M.%S");
      EXPECT_NE(std::find(now.begin(), now.end(), time), now.end()) << time;
      const std::string minute_file = time.substr(0, 4) + "/" + time.substr(5, 2) + "/" +
                                      time.substr(8, 2) + "-" + time.substr(11, 2) +
                                      time.substr(14, 2) + ".txt";
      const std::string relative = c.file.empty() ? minute_file : c.file;
      EXPECT_EQ(file, prefix + input + "/" + relative);
      const std::string date = time.substr(0, 4) + "\xe5\xb9\xb4" +
                               std::to_string(std::stoi(time.substr(5, 2))) + "\xe6\x9c\x88" +
                               std::to_string(std::stoi(time.substr(8, 2))) + "\xe6\x97\xa5";
      const std::string name = c.held.empty() ? date : c.held;
      const std::string title = c.held.empty() ? "" : "%title\n" + c.held + "\n";
      EXPECT_EQ(text,
                "%entry_name\n" + name + "\n%entry_time\n" + time + "\n" + title + "%p\n\n%p\n");

      // The page's title, read once, and its header, whose name is read twice.
      const run_result built = run_new(dir.file("site"), {});
      EXPECT_EQ(built.exit_status, 0) << built.output;
      const std::string page_file =
          dir.file("site/out/" + relative.substr(0, relative.size() - 4) + ".html");
      if (c.kind == site_kind::made_by_init) {
        const std::string page = read_bytes(page_file);
        EXPECT_TRUE(contains(page, "<title>" + name + "</title>")) << page;
        EXPECT_TRUE(contains(page, ">" + name + "</a></h2>")) << page;
        EXPECT_TRUE(contains(page, "<p></p></div>")) << page;
      } else {
        const std::string bytes = read_bytes(page_file);
        const bool utf8_pages =
            c.kind == site_kind::utf8_named || c.kind == site_kind::utf8_detected;
        const std::string page = utf8_pages ? crlf_as_lf(bytes) : from_cp932(bytes);
        EXPECT_EQ(page.substr(0, name.size() + 2), name + "|[");
        EXPECT_TRUE(contains(page, ">" + name + "</a>]|<p></p>\n")) << page;
      }
    }
  }
}

// Entries of one minute take the names after its own; a name given is never written over.
TEST(NewEntry, NamesTakenAreNeverWrittenOver) {
  temp_dir dir;
  make_site(dir, site_kind::made_by_init);
  // This minute's and the next one's name are taken, whichever the run meets.
  const std::time_t now = std::time(nullptr);
  std::vector<std::string> taken;
  for (const std::time_t t : {now, now + 60}) {
    const std::string name = "in/" + run_times(t, t, "%Y/%m/%d-%H%M").front();
    write_bytes(dir.file("site/" + name + ".txt"), "mine");
    taken.push_back(name);
  }
  for (const std::string second : {"-2", "-3"}) {
    const run_result r = run_new(dir.file("site"), {"new"});
    EXPECT_EQ(r.exit_status, 0) << r.error_output;
    const bool named =
        r.output == taken[0] + second + ".txt\n" || r.output == taken[1] + second + ".txt\n";
    EXPECT_TRUE(named) << r.output;
  }
  for (const std::string& name : taken)
    EXPECT_EQ(read_bytes(dir.file("site/" + name + ".txt")), "mine");

  const auto before = tree_below(dir.path());
  const run_result r = run_new(dir.path(), {"new", "-C", "site", "--name", "welcome.txt", "A"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.error_output,
            "diarygen: site/in/welcome.txt is there already: new writes over no file\n");
  EXPECT_EQ(tree_below(dir.path()), before);

  // The name printed is the file's own, whatever the console's encoding, for a script to open.
  for (const char* locale : {"C", "C.UTF-8"}) {
    const std::string name = std::string(locale) + "/" + kDiary + ".txt";
    run_options options = with_args({"new", "--name", name});
    options.lc_all = locale;
    const run_result named = run_diarygen(dir.file("site"), options);
    EXPECT_EQ(named.output, printed_text("in/" + name + "\n"));
    EXPECT_TRUE(stdfs::exists(dir.file("site/in/" + name)));
  }
}

// A name that leaves the input folder, or that a run passes over, a title of two lines or of
// bytes in neither encoding, a folder without config.txt or without the in setting: nothing is
// written, standard error says why.
TEST(NewEntry, RefusesWhatARunWouldNotReadAndFoldersThatAreNoSite) {
  SKIP_UNLESS_POSIX_PROGRAM("a command line of bytes that are no text");
  struct refusal_case {
    std::vector<std::string> args;  // after "new"
    std::string error;
  };
  const std::string passed_over =
      "a run passes over names that begin with . and editors' backups (a~, #a#)\n";
  const refusal_case cases[] = {
      {{"--name", "../a.txt"},
       "diarygen: --name ../a.txt: the file would lie outside the input"
       " folder\n"},
      {{"--name", "a/../../a.txt"},
       "diarygen: --name a/../../a.txt: the file would lie outside"
       " the input folder\n"},
      {{"--name", "/tmp/a.txt"},
       "diarygen: --name /tmp/a.txt: give a file name below the input"
       " folder, such as 2026/spring.txt\n"},
      {{"--name", ".a.txt"}, "diarygen: --name .a.txt: " + passed_over},
      {{"--name", "2026/.drafts/a.txt"}, "diarygen: --name 2026/.drafts/a.txt: " + passed_over},
      {{"--name", "a.txt~"}, "diarygen: --name a.txt~: " + passed_over},
      {{"--name", "#a.txt#"}, "diarygen: --name #a.txt#: " + passed_over},
      {{"--name", "2026/"}, "diarygen: --name 2026/: that names a folder\n"},
      {{"two\nlines"}, "diarygen: the title is one line: it holds a line end\n"},
      {{"\xff\xfe"}, "diarygen: the title is neither UTF-8 nor code page 932 text\n"},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    temp_dir dir;
    make_site(dir, site_kind::made_by_init);
    const auto before = tree_below(dir.path());
    std::vector<std::string> args = {"new"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const run_result r = run_new(dir.file("site"), args);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.error_output, c.error);
    EXPECT_EQ(tree_below(dir.path()), before);
  }

  temp_dir empty;
  const run_result no_site = run_new(empty.path(), {"new", "A"});
  EXPECT_EQ(no_site.exit_status, 1);
  EXPECT_EQ(no_site.output, "");
  EXPECT_EQ(no_site.error_output,
            "diarygen: cannot read config.txt: No such file or directory (diarygen new runs in a"
            " site folder: -C DIR names one, diarygen init makes one)\n");
  const run_result elsewhere = run_new(empty.path(), {"-C", "/", "new", "A"});
  EXPECT_TRUE(contains(elsewhere.error_output, "diarygen: cannot read /config.txt: "))
      << elsewhere.error_output;
  write_bytes(empty.file("config.txt"), "<config><out>out</out></config>");
  const run_result no_input = run_new(empty.path(), {"new"});
  EXPECT_EQ(no_input.exit_status, 1);
  EXPECT_EQ(no_input.error_output,
            "diarygen: basic_xml<CharT> search string not found\nconfig.txt: no <in> setting\n");
  EXPECT_EQ(tree_below(empty.path()).size(), 1u);
  EXPECT_EQ(run_new(empty.path(), {"new", "a", "b"}).exit_status, 2);
  EXPECT_EQ(run_new(empty.path(), {"new", "--name="}).exit_status, 2);
}

// --edit runs $VISUAL, else $EDITOR, on the file after its name is printed, in the site folder;
// what the editor writes is what the next run shows. An editor that fails fails the command, and
// the entry stays.
TEST(NewEntry, EditOpensTheFileInTheUsersEditor) {
  SKIP_UNLESS_POSIX_PROGRAM("an editor that is a shell script");
  temp_dir dir;
  make_site(dir, site_kind::made_by_init);
  // An editor that writes a line into the paragraph and says which file it was given, and where.
  const std::string editor = dir.file("editor.sh");
  write_bytes(editor,
              "#!/bin/sh\nsed -i \"s/^\\$/$1/\" \"$2\"\necho \"$1 $2 $(pwd)\" >> \"$0.log\"\n");
  ASSERT_EQ(::chmod(editor.c_str(), 0755), 0);
  struct edit_case {
    std::map<std::string, std::string> environment;
    std::vector<std::string> args;
    std::string runs_in;  // below the temporary folder
    std::string line;     // the line the editor wrote
  };
  const edit_case cases[] = {
      {{{"VISUAL", editor + " visual"}, {"EDITOR", editor + " editor"}},
       {"new", "--edit", "--name", "a.txt"},
       "site",
       "visual"},
      {{{"VISUAL", ""}, {"EDITOR", editor + " editor"}},
       {"new", "--edit", "--name", "b.txt"},
       "site",
       "editor"},
      {{{"VISUAL", ""}, {"EDITOR", editor + " outside"}},
       {"-C", "site", "new", "B", "--name", "c.txt", "--edit"},
       "",
       "outside"},
  };
  std::string log;
  for (const edit_case& c : cases) {
    SCOPED_TRACE(c.line);
    const run_result r = run_new(dir.file(c.runs_in), c.args, c.environment);
    EXPECT_EQ(r.exit_status, 0) << r.error_output;
    EXPECT_EQ(r.error_output, "");
    const std::string name = c.args[c.args.size() - (c.runs_in.empty() ? 2 : 1)];
    EXPECT_EQ(r.output, (c.runs_in.empty() ? "site/in/" : "in/") + name + "\n");
    log += c.line + " in/" + name + " " + dir.file("site") + "\n";
    EXPECT_EQ(read_bytes(editor + ".log"), log);
    EXPECT_TRUE(contains(read_bytes(dir.file("site/in/" + name)), "%p\n" + c.line + "\n%p\n"));
  }
  const run_result built = run_new(dir.file("site"), {});
  EXPECT_EQ(built.exit_status, 0);
  for (const char* page : {"a", "b", "c"}) {
    EXPECT_TRUE(contains(read_bytes(dir.file(std::string("site/out/") + page + ".html")), "<p>"))
        << page;
  }
  EXPECT_TRUE(contains(read_bytes(dir.file("site/out/b.html")), "<p>editor</p>"));

  const run_result failed = run_new(dir.file("site"), {"new", "--edit", "--name", "d.txt"},
                                    {{"VISUAL", ""}, {"EDITOR", "false"}});
  EXPECT_EQ(failed.exit_status, 1);
  EXPECT_EQ(failed.output, "in/d.txt\n");
  EXPECT_EQ(failed.error_output, "diarygen: the editor false ended with status 1\n");
  EXPECT_TRUE(stdfs::exists(dir.file("site/in/d.txt")));
}

}  // namespace
}  // namespace diarygen::testing
