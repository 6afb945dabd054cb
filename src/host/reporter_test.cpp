/*
 * Checks what a reporter prints, byte for byte, and when it counts the run as failed. A table
 * pairs single calls with their expected output, and one test runs the table at both levels, with
 * and without waits, made directly and replayed from a log. The other tests make several calls on
 * one reporter, because the list of failures and the full-disk count build up from call to call.
 * Output is compared as code page 932 bytes, while the list of failures is compared as wide text.
 */
#include "host/reporter.h"

#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "host/console.h"

namespace diarygen {
namespace {

using testing::captured;

// "日記.html": names are printed in code page 932.
const std::wstring kName = L"\u65e5\u8a18.html";
// The code page 932 bytes of the two characters in kName. The second character ends in 0x4c, which
// is also the ASCII letter L. The full stop after it ends the hex escape, which would otherwise
// take in any hex digits that followed.
const std::string kNameBytes = "\x93\xfa\x8b\x4c.html";

// What one message prints, whether it ends with a wait (which ends the line, then with a console
// that waits asks for Enter; standard input is empty, so the wait returns at once), what it prints
// when only failures are printed, and whether the run failed after it.
struct message_case {
  // Shown when an expectation fails, to tell which entry of the table it was.
  const char* name;
  // A plain function pointer, so the lambdas in the table capture nothing and can use only their
  // argument and constants of namespace scope such as kName.
  void (*report)(reporter&);
  // For an entry that waits, this stops before the final line end, since the wait prints that
  // itself. Other entries include their closing line end.
  std::string printed;
  std::string printed_quiet;
  bool waits;
  bool fails_the_run;
};

// Has no line end, so an entry can go on with because() when the reason is told or with a bare
// line end when it is not.
const std::string kOpenInput = "fail to open input file, " + kNameBytes;
// EACCES reads "Permission denied" and EIO "Input/output error" in the expected texts. These
// constants stand before kCases because objects of one source file are initialized from top to
// bottom, and the table copies from them.
const status kNotOpened = status::open_failure(EACCES);
const status kNotWritten = status::write_failure(EIO);
// The line with the name and the system's reason that follows a failure.
std::string because(const char* reason) { return "\n" + kNameBytes + ": " + reason; }

// Each entry gives the call, its output at verbosity::all, its output at verbosity::failures,
// whether it waits and whether it fails the run. An empty quiet text means the message is dropped
// at the lower level.
const message_case kCases[] = {
    {"read failed", [](reporter& r) { r.read_failed(kName, status::open_failure(ENOENT)); },
     kOpenInput + because("No such file or directory"),
     kOpenInput + because("No such file or directory"), true, true},
    {"bad encoding", [](reporter& r) { r.undecodable(kName, 3); },
     "bad encoding, line=3, file=" + kNameBytes + "\n",
     "bad encoding, line=3, file=" + kNameBytes + "\n", false, true},
    {"run ended",
     [](reporter& r) { r.run_ended(run_error(L"bad syntax, what=%x", L"where: line 2")); },
     "bad syntax, what=%x\nwhere: line 2\n", "bad syntax, what=%x\nwhere: line 2\n", false, true},
    {"text written",
     [](reporter& r) {
       // The outcome holds the status of reading the old file, whether the write was skipped, and
       // the status of writing, in that order.
       r.text_written(kName, {status(), false, status()});
     },
     "write " + kNameBytes + "\n", "", false, false},
    {"text written to a new file",
     [](reporter& r) {
       // ENOENT on the read is the normal case of a new page: the message has no reason line,
       // there is no wait and the run does not fail.
       r.text_written(kName, {status::open_failure(ENOENT), false, status()});
     },
     kOpenInput + "\nwrite " + kNameBytes + "\n", "", false, false},
    {"text skipped",
     [](reporter& r) {
       // The middle value alone turns "write" into "skip".
       r.text_written(kName, {status(), true, status()});
     },
     "skip " + kNameBytes + "\n", "", false, false},
    {"empty text for a missing file skipped",
     [](reporter& r) {
       // A missing old file and a skip can come together, so both lines are expected, the read
       // message first.
       r.text_written(kName, {status::open_failure(ENOENT), true, status()});
     },
     kOpenInput + "\nskip " + kNameBytes + "\n", "", false, false},
    {"text file not opened",
     [](reporter& r) {
       // Both statuses fail here. The read message is dropped when only failures are told, while
       // the failed write is printed at both levels and fails the run.
       r.text_written(kName, {status::open_failure(ENOENT), false, kNotOpened});
     },
     kOpenInput + "\nfail to open output file, " + kNameBytes + because("Permission denied"),
     "fail to open output file, " + kNameBytes + because("Permission denied"), true, true},
    {"text file not read for a reason other than its absence",
     [](reporter& r) {
       // With EACCES instead of ENOENT the reason is told too, yet the page is written, so there
       // is still no wait and no failed run.
       r.text_written(kName, {status::open_failure(EACCES), false, status()});
     },
     kOpenInput + because("Permission denied") + "\nwrite " + kNameBytes + "\n", "", false, false},
    {"text write failed",
     [](reporter& r) {
       // The old file was read without trouble, so the failed write is the whole output.
       r.text_written(kName, {status(), false, kNotWritten});
     },
     "fail to write output file, " + kNameBytes + because("Input/output error"),
     "fail to write output file, " + kNameBytes + because("Input/output error"), true, true},
    {"utf8 written", [](reporter& r) { r.utf8_written(kName, status()); },
     "write utf8 " + kNameBytes + "\n", "", false, false},
    {"utf8 file not opened", [](reporter& r) { r.utf8_written(kName, kNotOpened); },
     "fail to open output file (utf8), " + kNameBytes + because("Permission denied"),
     "fail to open output file (utf8), " + kNameBytes + because("Permission denied"), true, true},
    {"utf8 write failed", [](reporter& r) { r.utf8_written(kName, kNotWritten); },
     "fail to write output file, " + kNameBytes + because("Input/output error"),
     "fail to write output file, " + kNameBytes + because("Input/output error"), true, true},
    {"page kept", [](reporter& r) { r.kept(kName); }, "keep " + kNameBytes + "\n", "", false,
     false},
    {"page refused", [](reporter& r) { r.refused(kName); },
     "fail to open output file, " + kNameBytes +
         because("the page's address leads outside the output folder"),
     "fail to open output file, " + kNameBytes +
         because("the page's address leads outside the output folder"),
     true, true},
    {"done", [](reporter& r) { r.done(); }, "done\n", "done\n", false, false},
    {"control characters shown escaped",
     [](reporter& r) { r.line(L"what=\x1b[31m\x1b]0;title\a\r\x7f\u0085 end\tof it"); },
     "what=\\x1b[31m\\x1b]0;title\\x07\\x0d\\x7f\\x85 end\tof it\n",
     "what=\\x1b[31m\\x1b]0;title\\x07\\x0d\\x7f\\x85 end\tof it\n", false, false},
    {"line", [](reporter& r) { r.line(L"bad syntax, what=\u65e5\u8a18"); },
     "bad syntax, what=\x93\xfa\x8b\x4c\n", "bad syntax, what=\x93\xfa\x8b\x4c\n", false, false},
    {"narrow line", [](reporter& r) { r.line_narrow("done"); }, "done\n", "done\n", false, false},
};

TEST(Reporter, LastWaitAsksForEnterOnlyWhenItWaits) {
  for (const bool waits : {true, false}) {
    console terminal(waits);
    reporter report(terminal);
    // A console that does not wait prints nothing here, not even a line end, unlike the wait after
    // a failure.
    EXPECT_EQ(captured([&] { report.wait_before_exit(); }), waits ? "press Enter to go on\n" : "");
  }
}

// Each message, made at once or recorded by a job's reporter and replayed.
TEST(Reporter, PrintsEachMessageAndKeepsWhetherTheRunFailed) {
  for (const message_case& c : kCases) {
    for (const bool waits : {true, false}) {
      for (const verbosity level : {verbosity::all, verbosity::failures}) {
        for (const bool replayed : {false, true}) {
          // Made anew for each combination, since a failure stays in its reporter and would carry
          // over into the next one.
          console terminal(waits);
          reporter report(terminal, level);
          EXPECT_FALSE(report.run_failed());
          const std::string& printed = level == verbosity::all ? c.printed : c.printed_quiet;
          // A wait first ends the open line. With a waiting console "page refused" therefore ends
          // in a line end, the prompt and another line end; without waits only the first line end
          // remains.
          const std::string wait = !c.waits ? "" : waits ? "\npress Enter to go on\n" : "\n";
          report_log log;
          reporter recording(log);
          EXPECT_EQ(captured([&] {
                      if (!replayed) {
                        c.report(report);
                        return;
                      }
                      c.report(recording);
                      // Recording neither prints nor counts a failure. The failure belongs to the
                      // run's reporter and appears there once the log is replayed.
                      EXPECT_FALSE(recording.run_failed());
                      // Replayed inside the capture, because this is where the recorded calls
                      // print.
                      log.replay(report);
                    }),
                    printed + wait)
              << c.name << (waits ? "" : " without waits")
              << (level == verbosity::all ? "" : ", failures only")
              << (replayed ? ", replayed" : "");
          EXPECT_EQ(report.run_failed(), c.fails_the_run) << c.name;
        }
      }
    }
  }
}

// Every failure is kept in the list, in the order printed, for the server to show.
TEST(Reporter, KeepsEveryFailureInOneList) {
  console terminal(false);
  reporter report(terminal);
  captured([&] {
    // Prints two lines but adds nothing to the list, since a missing old page is no failure.
    report.text_written(kName, {status::open_failure(ENOENT), false, status()});
    report.undecodable(kName, 2);
    report.utf8_written(kName, kNotWritten);
    // Not listed either: line() never counts as a failure, whatever its text says.
    report.line(L"err: a message the run goes on from");
    report.run_ended(run_error(L"the end", L"why"));
  });
  // Three failures give five lines: one for the encoding, two for the write with its reason, and
  // two for the error that ended the run.
  EXPECT_EQ(report.failures(), L"bad encoding, line=2, file=" + kName +
                                   L"\nfail to write output file, " + kName + L"\n" + kName +
                                   L": Input/output error\nthe end\nwhy\n");
}

// A full disk is said once; the files that find no room after it are counted, each other failure
// is printed as ever, and the count comes before the end of the run.
TEST(Reporter, OnceTheDiskIsFullCountsTheFilesWithoutRoom) {
  // The count must come out whichever way the run ends, through done() or run_ended().
  for (const bool complete : {true, false}) {
    console terminal(false);
    reporter report(terminal);
    const std::string printed = captured([&] {
      for (int i = 0; i < 5; ++i) {
        // The first of the five is printed in full with the notice that the disk is full; the
        // other four are only counted.
        report.text_written(kName, {status(), false, status::write_failure(ENOSPC)});
      }
      // Running out of room while opening counts like running out while writing, so the count
      // becomes 4 + 1 = 5.
      report.utf8_written(kName, status::open_failure(ENOSPC));
      // A failure for another reason is still printed at once and is not part of the count.
      report.utf8_written(kName, kNotOpened);
      if (complete) {
        report.done();
      } else {
        report.run_ended(run_error(L"the end"));
      }
    });
    EXPECT_EQ(printed, "fail to write output file, " + kNameBytes +
                           because("No space left on device") +
                           "\nthe disk is full: the files that find no room are counted, not "
                           "listed\nfail to open output file (utf8), " +
                           kNameBytes + because("Permission denied") +
                           "\n5 more files not written: No space left on device\n" +
                           (complete ? "done\n" : "the end\n"));
    EXPECT_TRUE(report.run_failed());
  }
}

TEST(Reporter, AFailureStaysAndEachReporterKeepsItsOwn) {
  console terminal;
  reporter failed(terminal);
  reporter other(terminal);
  captured([&] {
    failed.refused(kName);
    // Two successes after the failure, to show that they do not clear it.
    failed.text_written(kName, {status(), false, status()});
    failed.utf8_written(kName, status());
  });
  EXPECT_TRUE(failed.run_failed());
  EXPECT_FALSE(other.run_failed());
}

}  // namespace
}  // namespace diarygen
