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
const std::string kNameBytes = "\x93\xfa\x8b\x4c.html";

// What one message prints with a console that waits (standard input is empty, so the wait
// returns at once), whether it ends with a wait (a console that does not wait ends the line
// there instead), what it prints when only failures are told, and whether the run failed
// after it.
struct message_case {
  const char* name;
  void (*report)(reporter&);
  std::string printed;
  std::string printed_quiet;
  bool waits;
  bool fails_the_run;
};

const std::string kOpenInput = "fail to open input file, " + kNameBytes;
const status kNotOpened = status::open_failure(EACCES);
const status kNotWritten = status::write_failure(ENOSPC);

const message_case kCases[] = {
    {"read failed", [](reporter& r) { r.read_failed(kName, status::open_failure(ENOENT)); },
     kOpenInput, kOpenInput, true, true},
    {"bad encoding", [](reporter& r) { r.undecodable(kName, 3); },
     "bad encoding, line=3, file=" + kNameBytes + "\n",
     "bad encoding, line=3, file=" + kNameBytes + "\n", false, true},
    {"run ended",
     [](reporter& r) { r.run_ended(run_error(L"bad syntax, what=%x", L"where: line 2")); },
     "bad syntax, what=%x\nwhere: line 2\n", "bad syntax, what=%x\nwhere: line 2\n", false, true},
    {"text written",
     [](reporter& r) {
       r.text_written(kName, {status(), false, status()});
     },
     "write " + kNameBytes + "\n", "", false, false},
    {"text written to a new file",
     [](reporter& r) {
       r.text_written(kName, {status::open_failure(ENOENT), false, status()});
     },
     kOpenInput + "\nwrite " + kNameBytes + "\n", "", false, false},
    {"text skipped",
     [](reporter& r) {
       r.text_written(kName, {status(), true, status()});
     },
     "skip " + kNameBytes + "\n", "", false, false},
    {"empty text for a missing file skipped",
     [](reporter& r) {
       r.text_written(kName, {status::open_failure(ENOENT), true, status()});
     },
     kOpenInput + "\nskip " + kNameBytes + "\n", "", false, false},
    {"text file not opened",
     [](reporter& r) {
       r.text_written(kName, {status::open_failure(ENOENT), false, kNotOpened});
     },
     kOpenInput + "\nfail to open output file, " + kNameBytes,
     "fail to open output file, " + kNameBytes, true, true},
    {"text write failed",
     [](reporter& r) {
       r.text_written(kName, {status(), false, kNotWritten});
     },
     "fail to write output file, " + kNameBytes, "fail to write output file, " + kNameBytes, true,
     true},
    {"utf8 written", [](reporter& r) { r.utf8_written(kName, status()); },
     "write utf8 " + kNameBytes + "\n", "", false, false},
    {"utf8 file not opened", [](reporter& r) { r.utf8_written(kName, kNotOpened); },
     "fail to open output file (utf8), " + kNameBytes,
     "fail to open output file (utf8), " + kNameBytes, true, true},
    {"utf8 write failed", [](reporter& r) { r.utf8_written(kName, kNotWritten); },
     "fail to write output file, " + kNameBytes, "fail to write output file, " + kNameBytes, true,
     true},
    {"page refused", [](reporter& r) { r.refused(kName); },
     "fail to open output file, " + kNameBytes, "fail to open output file, " + kNameBytes, true,
     true},
    {"line", [](reporter& r) { r.line(L"bad syntax, what=\u65e5\u8a18"); },
     "bad syntax, what=\x93\xfa\x8b\x4c\n", "bad syntax, what=\x93\xfa\x8b\x4c\n", false, false},
    {"narrow line", [](reporter& r) { r.line_narrow("done"); }, "done\n", "done\n", false, false},
    {"last wait", [](reporter& r) { r.wait_before_exit(); }, "", "", false, false},
};

TEST(Reporter, PrintsEachMessageAndKeepsWhetherTheRunFailed) {
  for (const message_case& c : kCases) {
    for (const bool waits : {true, false}) {
      for (const verbosity level : {verbosity::all, verbosity::failures}) {
        console terminal(waits);
        reporter report(terminal, level);
        EXPECT_FALSE(report.run_failed());
        const std::string& printed = level == verbosity::all ? c.printed : c.printed_quiet;
        EXPECT_EQ(captured([&] { c.report(report); }), printed + (c.waits && !waits ? "\n" : ""))
            << c.name << (waits ? "" : " without waits")
            << (level == verbosity::all ? "" : ", failures only");
        EXPECT_EQ(report.run_failed(), c.fails_the_run) << c.name;
      }
    }
  }
}

// Every failure is kept in the list, in the order printed, for the server to show.
TEST(Reporter, KeepsEveryFailureInOneList) {
  console terminal(false);
  reporter report(terminal);
  captured([&] {
    report.text_written(kName, {status::open_failure(ENOENT), false, status()});
    report.undecodable(kName, 2);
    report.utf8_written(kName, kNotWritten);
    report.line(L"err: a message the run goes on from");
    report.run_ended(run_error(L"the end", L"why"));
  });
  EXPECT_EQ(report.failures(), L"bad encoding, line=2, file=" + kName +
                                   L"\nfail to write output file, " + kName + L"\nthe end\nwhy\n");
}

TEST(Reporter, AFailureStaysAndEachReporterKeepsItsOwn) {
  console terminal;
  reporter failed(terminal);
  reporter other(terminal);
  captured([&] {
    failed.refused(kName);
    failed.text_written(kName, {status(), false, status()});
    failed.utf8_written(kName, status());
  });
  EXPECT_TRUE(failed.run_failed());
  EXPECT_FALSE(other.run_failed());
}

}  // namespace
}  // namespace diarygen
