// The command line of the real binary: its options, its usage errors, and when it waits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "site_fixture.h"
#include "temp_dir.h"
#include "terminal.h"
#include "text_helpers.h"

namespace diarygen::testing {
namespace {

// Where --help sends the reader for the formats: the manual page, or on Windows the manual's
// text beside the exe.
const char* const kManualPointer = kTestsWindowsProgram ? "diarygen.txt" : "man diarygen";

// A site of one entry whose month page cannot be written: one failure, one wait for it.
void write_entry(const site& s) {
  // The entry is dated March 2009, so a run makes out/a.html for it and out/month/2009.3.html for
  // its month; the tests below name both paths.
  s.write("src/a.txt", "%entry_name\nA\n%entry_time\n2009.03.05.10.00.00\n%p\nx\n%p\n");
}
// Puts a plain file where the month folder belongs, so that opening a page below it fails with
// "Not a directory". Whatever an earlier run left there is removed first, as the file could not be
// written over a folder; remove_all takes a missing path as nothing to do, so this works before
// the first run too.
void break_month_folder(const site& s) {
  std::filesystem::remove_all(s.file("out/month"));
  write_bytes(s.file("out/month"), "a file where the folder should be");
}

// Makes each request twice, in an empty folder and in a site ready to build, and expects the same
// output from both: the answer depends on nothing in the folder.
TEST(CommandLine, VersionAndHelpReadAndWriteNothing) {
  struct request {
    std::vector<std::string> args;
    std::vector<std::string> printed;  // parts of the output
  };
  // The parts are looked for one by one, in no order, so a case pins the wording but not the
  // layout between parts. The last case gives -C a folder that does not exist: help is printed and
  // the status is 0, although a run with such a folder would fail.
  const request cases[] = {
      {{"--version"}, {"diarygen " DIARYGEN_VERSION "\n"}},
      {{"--help"},
       {"Usage: diarygen [-C DIR] [--no-wait] [-q] [--dry-run] [-j N]\n", "-C,--site DIR",
        "--no-wait", "-q,--quiet", "-j,--jobs N", "--version", "-h,--help", "config.txt",
        "entry.html", "archive.html", "header.html", "rss.rdf", "Exit status: 0 success; 1 ",
        "2 usage", kManualPointer, "       diarygen init [DIR] [--force] [-q]\n",
        "       diarygen new [TITLE] [--name NAME] [--edit] [-C DIR]\n"}},
      {{"init", "--help"}, {"Usage: diarygen", "DIR", "--force"}},
      {{"new", "-h"}, {"Usage: diarygen", "TITLE", "--name NAME", "--edit"}},
      {{"-h"}, {"Usage: diarygen [-C DIR] [--no-wait] [-q] [--dry-run] [-j N]\n", kManualPointer}},
      {{"-q", "--help", "-C", "elsewhere"}, {"Usage: diarygen"}},
  };
  for (const request& c : cases) {
    // In an empty folder a run would report the missing config.txt; in a site it would build.
    temp_dir empty;
    run_options options = with_args(c.args);
    // Standard error is kept apart from the output here, so that the check for an empty
    // error_output means something.
    options.split_error_output = true;
    const run_result r = run_diarygen(empty.path(), options);
    EXPECT_EQ(r.exit_status, 0) << c.args[0];
    for (const std::string& part : c.printed) EXPECT_TRUE(contains(r.output, part)) << part;
    // A run without config.txt reports it with these words, so their absence shows that no run was
    // begun.
    EXPECT_FALSE(contains(r.output, "fail to open")) << r.output;
    EXPECT_EQ(r.error_output, "");
    EXPECT_TRUE(tree_below(empty.path()).empty());

    site s;
    write_entry(s);
    // Taken after the entry is written and before the program starts, so that a difference later
    // can come from the program alone.
    const file_tree before = tree_below(s.dir().path());
    EXPECT_EQ(run_diarygen(s.dir().path(), options).output, r.output);
    EXPECT_EQ(tree_below(s.dir().path()), before);
  }
}

// Every case gets a fresh site with an entry in it: a program that passed over the error and ran
// would write pages there, which the comparison of the folder tree would show.
TEST(CommandLine, UsageErrorsExitTwoOnStandardErrorAndTouchNothing) {
  const std::vector<std::string> cases[] = {
      {"-x"},
      {"extra"},
      {"--site"},
      {"-q", "extra"},
      {"--bogus=1"},
      {"-C", "a", "-C", "b"},
      // A port in decimal digits from 0 to 65535, an address that is not empty.
      {"serve", "--port", "0x50"},
      {"serve", "--port", "1e3"},
      {"serve", "--port", "+80"},
      {"serve", "--port", "-1"},
      {"serve", "--port", "65536"},
      {"serve", "--port", ""},
      {"serve", "--port", "80 "},
      {"serve", "--port", "080000"},
      {"serve", "--bind", ""},
      // A count of threads in decimal digits from 1 to 1024.
      {"-j", "0"},
      {"-j", "1025"},
      {"-j", "two"},
      {"--jobs", ""},
      {"-j", "+4"},
      // One site folder for init, one title for new, and a name that is not empty.
      {"init", "a", "b"},
      {"init", "--bogus"},
      {"new", "a", "b"},
      {"new", "--name"},
      {"new", "--name", ""},
      {"new", "--edit=x"},
      {"serve", "new"},
      // --version and --help beside an unknown option are usage errors too.
      {"--version", "--bogus"},
      {"--bogus", "--version"},
      {"--help", "-x"},
      {"serve", "--help", "extra"},
      // A dry run is of a plain run alone.
      {"serve", "--dry-run"},
      {"--dry-run", "init"},
      {"new", "-n"},
  };
  for (const std::vector<std::string>& args : cases) {
    site s;
    write_entry(s);
    // config.txt is also compared byte for byte, as it is a file that a run writes back.
    const std::string config = read_bytes(s.file("config.txt"));
    const file_tree before = tree_below(s.dir().path());
    run_options options = with_args(args);
    options.split_error_output = true;
    const run_result r = s.run(options);
    EXPECT_EQ(r.exit_status, 2) << args[0];
    EXPECT_EQ(r.output, "") << args[0];
    // rfind with position 0 can match at the start only, so this asks whether the text begins with
    // the prefix, without searching the rest.
    EXPECT_EQ(r.error_output.rfind("diarygen: ", 0), 0u) << r.error_output;
    // The line end in front makes sure the usage starts a line of its own after the message. It is
    // the usage of a plain run that is expected, also where the arguments name init, new or serve.
    EXPECT_TRUE(contains(r.error_output,
                         "\nUsage: diarygen [-C DIR] [--no-wait] [-q] [--dry-run] [-j N]\n"))
        << r.error_output;
    EXPECT_EQ(tree_below(s.dir().path()), before);
    EXPECT_EQ(read_bytes(s.file("config.txt")), config);
  }
}

// A slip of the fingers is answered with the name meant; an argument far from every name is not.
TEST(CommandLine, MistypedOptionsAndCommandsSuggestTheNearest) {
  struct slip {
    std::vector<std::string> args;
    const char* suggestion;  // the line after the library's message; nullptr: none
  };
  // An option is judged within its command. --port without serve is spelled correctly but out of
  // place, so the answer names the command it belongs to; --prot without serve is both misspelled
  // and out of place, and the answer mends both. A value joined with "=" is left out of the name,
  // so --prot=80 is answered like --prot 80.
  const slip cases[] = {
      {{"serve", "--prot", "80"}, "diarygen: --prot is no option; did you mean --port?\n"},
      {{"serve", "--prot=80"}, "diarygen: --prot is no option; did you mean --port?\n"},
      {{"serve", "--bnd", "::1"}, "diarygen: --bnd is no option; did you mean --bind?\n"},
      {{"--quite"}, "diarygen: --quite is no option; did you mean --quiet?\n"},
      {{"--no-wiat"}, "diarygen: --no-wiat is no option; did you mean --no-wait?\n"},
      {{"--stie", "x"}, "diarygen: --stie is no option; did you mean --site?\n"},
      {{"server"}, "diarygen: server is no command; did you mean serve?\n"},
      {{"srve"}, "diarygen: srve is no command; did you mean serve?\n"},
      {{"--port", "80"}, "diarygen: --port is an option of serve: diarygen serve --port\n"},
      {{"--prot", "80"}, "diarygen: --prot is no option; did you mean diarygen serve --port?\n"},
      {{"--versoin"}, "diarygen: --versoin is no option; did you mean --version?\n"},
      {{"nwe", "A title"}, "diarygen: nwe is no command; did you mean new?\n"},
      {{"int"}, "diarygen: int is no command; did you mean init?\n"},
      {{"init", "--froce"}, "diarygen: --froce is no option; did you mean --force?\n"},
      {{"--edit"}, "diarygen: --edit is an option of new: diarygen new --edit\n"},
      {{"-x"}, nullptr},
      {{"extra"}, nullptr},
      {{"--everything"}, nullptr},
      {{"serve", "served"}, nullptr},
  };
  for (const slip& c : cases) {
    // An empty folder is enough: the arguments are refused with status 2 before a site is needed,
    // whereas a missing config.txt would give 1.
    temp_dir empty;
    run_options options = with_args(c.args);
    options.split_error_output = true;
    const run_result r = run_diarygen(empty.path(), options);
    EXPECT_EQ(r.exit_status, 2) << c.args[0];
    // Skips the library's own message, whose wording is left open here. Were there no line end,
    // find would give npos, and npos + 1 is 0, so substr would take the whole text instead of
    // throwing.
    const size_t first_line = r.error_output.find('\n') + 1;
    const std::string after = r.error_output.substr(first_line);
    if (c.suggestion != nullptr) {
      EXPECT_EQ(after.rfind(c.suggestion, 0), 0u) << r.error_output;
    } else {
      // Without a suggestion the usage follows the message directly, so a far-fetched guess would
      // fail here.
      EXPECT_EQ(after.rfind("Usage: ", 0), 0u) << r.error_output;
    }
  }
}

// -C runs as a run started in the folder: the same lines, the same files.
TEST(CommandLine, SiteFolderRunsAsIfStartedThere) {
  site started_there;
  write_entry(started_there);
  const run_result there = started_there.run();
  ASSERT_EQ(there.exit_status, 0);

  // The parent becomes the working directory of the runs below, so that the bare folder name is a
  // relative path that leads to the site. The sites made in the loop are looked up from this same
  // parent and so have to lie in it too.
  const std::string parent = std::filesystem::path(started_there.dir().path()).parent_path();
  const std::string name = std::filesystem::path(started_there.dir().path()).filename();
  // Four spellings of one option: short with an absolute path, long with a separate value, long
  // with "=", and short with the value attached.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-C", started_there.dir().path()},
        std::vector<std::string>{"--site", name}, std::vector<std::string>{"--site=" + name},
        std::vector<std::string>{"-C" + name}}) {
    // A second run finds every page written: only skips, which are the same from anywhere.
    site again;
    write_entry(again);
    ASSERT_EQ(again.run().exit_status, 0);
    const run_result in_place = again.run();
    const std::string again_name = std::filesystem::path(again.dir().path()).filename();
    // The arguments were made for started_there, so its name is exchanged for that of the loop's
    // own site. Replacing just the name inside the argument keeps what is in front of it:
    // "--site=" + name becomes "--site=" + again_name.
    std::vector<std::string> moved = args;
    for (std::string& arg : moved) {
      const size_t at = arg.find(name);
      if (at != std::string::npos) arg.replace(at, name.size(), again_name);
      const size_t full = arg.find(started_there.dir().path());
      if (full != std::string::npos) arg = again.dir().path();
    }
    const run_result from_parent = run_diarygen(parent, with_args(moved));
    // in_place was the second run and this is the third, so both find the pages written, and their
    // outputs can be compared whole.
    EXPECT_EQ(from_parent.output, in_place.output) << moved[0];
    EXPECT_EQ(from_parent.exit_status, 0);
    EXPECT_TRUE(contains(from_parent.output, "skip " + again.file("out/a.html") + "\n"));
  }
  // The first run of a site does write its page, so the skips seen in the loop come from pages
  // already there.
  EXPECT_TRUE(contains(there.output, "write " + started_there.file("out/a.html") + "\n"));

  temp_dir empty;
  // The arguments are well formed and the folder is what is missing, so the status is 1, that of a
  // failed run, and not 2, that of a usage error.
  run_options missing = with_args({"-C", "no-such-folder"});
  missing.split_error_output = true;
  const run_result r = run_diarygen(empty.path(), missing);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.error_output, "diarygen: cannot run in no-such-folder: No such file or directory\n");
}

TEST(CommandLine, QuietTellsOnlyFailuresErrorsAndDone) {
  site s;
  write_entry(s);
  // The first run writes the pages and the second finds them written; neither its write lines nor
  // its skip lines may show.
  EXPECT_EQ(s.run(with_args({"-q"})).output, "done\n");
  EXPECT_EQ(s.run(with_args({"--quiet"})).output, "done\n");

  break_month_folder(s);
  // An entry in April gives a second month page, so two failures are expected, the newer month
  // first.
  s.write("src/b.txt", "%entry_name\nB\n%entry_time\n2009.04.05.10.00.00\n%p\ny\n%p\n");
  const run_result failed = s.run(with_args({"-q"}));
  // A failure takes two lines: the page that could not be opened, then its path again with the
  // system's reason.
  const auto not_opened = [&s](const char* page) {
    return "fail to open output file, " + s.file(page) + "\n" + s.file(page) +
           ": Not a directory\n";
  };
  // The whole output is compared, so a line about the page of b.txt, which can be written, would
  // fail the test.
  EXPECT_EQ(failed.output,
            not_opened("out/month/2009.4.html") + not_opened("out/month/2009.3.html") + "done\n");
  EXPECT_EQ(failed.exit_status, 1);

  // Two more faults, a time that is cut short and a missing header. out/month is still a plain
  // file, so its failures are reported as well, and the checks look for parts of the output
  // instead of comparing it whole.
  s.write("src/c.txt", "%entry_time\n2009.01\n");
  std::filesystem::remove(s.file("header.html"));
  const run_result told = s.run(with_args({"-q"}));
  EXPECT_TRUE(contains(told.output, "err: invalid entry time string")) << told.output;
  EXPECT_TRUE(contains(told.output, "fail to open input file, header.html\n")) << told.output;

  s.write("src/d.txt", "no directive\n");
  const run_result error = s.run(with_args({"-q"}));
  EXPECT_TRUE(contains(error.output, "bad syntax, what=no directive")) << error.output;
  EXPECT_EQ(error.exit_status, 1);
}

// A pipe that its writer never closes: without a terminal nothing is read, so the run ends.
TEST(CommandLine, InputThatStaysOpenNeverBlocks) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--no-wait"}}) {
    site s;
    write_entry(s);
    break_month_folder(s);
    run_options options = with_args(args);
    options.input_stays_open = true;
    // Bounds a run that does wait for input, so that the test fails instead of hanging.
    options.timeout_seconds = 60;
    const run_result r = s.run(options);
    EXPECT_EQ(r.exit_status, 1) << r.output;
    // The next report follows the reason directly. On a terminal a prompt would stand between the
    // two.
    EXPECT_TRUE(contains(r.output, "fail to open output file, " + s.file("out/month/2009.3.html") +
                                       "\n" + s.file("out/month/2009.3.html") +
                                       ": Not a directory\nfail to open input file, "))
        << r.output;
    EXPECT_TRUE(contains(r.output, "\ndone\n")) << r.output;
  }
}

// On a terminal the run asks for Enter and waits after each failure and after "done"; --no-wait
// never.
TEST(CommandLine, TerminalWaitsForEnterUnlessNoWait) {
  SKIP_UNLESS_POSIX_PROGRAM("a terminal (pty) to wait on");
  site s;
  write_entry(s);
  break_month_folder(s);
  terminal_run waiting(s.dir().path());
  // A terminal shows each line end as CR LF, so the expected text is spelled that way, unlike in
  // the tests that read a pipe.
  ASSERT_TRUE(waiting.read_until("fail to open output file, " + s.file("out/month/2009.3.html") +
                                 "\r\n" + s.file("out/month/2009.3.html") +
                                 ": Not a directory\r\npress Enter to go on"))
      << waiting.output();
  // Nothing has been typed yet, so the program must still be running, and without "done" the wait
  // is shown to come before the rest of the run.
  EXPECT_FALSE(waiting.ends_within(1));
  EXPECT_FALSE(contains(waiting.output(), "done"));
  waiting.type_line();
  ASSERT_TRUE(waiting.read_until("done\r\n")) << waiting.output();
  EXPECT_FALSE(waiting.ends_within(1));
  // Text typed before Enter makes no difference: the wait ends, and the status is still 1 for the
  // month page.
  waiting.type_line("ignored");
  EXPECT_EQ(waiting.exit_status(), 1);

  site clean;
  write_entry(clean);
  // -q holds back the write lines but not the wait after "done", so the prompt is all that is
  // added to the output.
  terminal_run done(clean.dir().path(), {"-q"});
  ASSERT_TRUE(done.read_until("done\r\npress Enter to go on")) << done.output();
  EXPECT_FALSE(done.ends_within(1));
  done.type_line();
  EXPECT_EQ(done.exit_status(), 0);
  EXPECT_EQ(done.output(), "done\r\npress Enter to go on\r\n");

  // The month folder of this site is still broken, so there is a failure to wait for. Nothing is
  // typed: the run has to end by itself.
  terminal_run no_wait(s.dir().path(), {"--no-wait"});
  EXPECT_TRUE(no_wait.ends_within(60)) << no_wait.output();
  EXPECT_EQ(no_wait.exit_status(), 1);
  EXPECT_TRUE(contains(no_wait.output(), s.file("out/month/2009.3.html") + "\r\n"));
  EXPECT_TRUE(contains(no_wait.output(), "done\r\n"));
  EXPECT_FALSE(contains(no_wait.output(), "press Enter")) << no_wait.output();
}

}  // namespace
}  // namespace diarygen::testing
