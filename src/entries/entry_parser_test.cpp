/*
 * Runs the entry reader over small sources and compares each resulting entry, error text or
 * console message with a literal expectation. Most of the reader's tests write bytes into a
 * temporary folder, stamp the file with a known time and parse it through the whole path from file
 * to entry. A second group hands bytes straight to the reader and checks that reading them
 * undecoded gives what reading the decoded text gives. The remaining tests call the tag stripper
 * directly, since it needs no file, settings or reporter. Tests that turn calendar times into
 * seconds depend on the process's local time zone, so a zone has to be in force before parsing
 * starts.
 */
#include "entries/entry_parser.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "capture.h"
#include "entries/entry_time.h"
#include "host/console.h"
#include "host/reporter.h"
#include "temp_dir.h"
#include "text/codec.h"
#include "text/run_error.h"
#include "text_helpers.h"
#include "time_zone.h"

namespace diarygen {
namespace {

using testing::captured;
using testing::crlf_line_ends;
using testing::local_seconds;
using testing::scoped_time_zone;
using testing::temp_dir;
using testing::write_bytes;

// 2008-01-10 21:20:00 UTC. It differs from the 2008-01-05 written in the %entry_time values, so a
// test can tell a time taken from the file from one taken from a directive.
constexpr std::int64_t kFileTime = 1200000000;
// 0x93 cannot begin a UTF-8 character, so a file with these bytes shows itself as code page 932
// without a setting that says so.
const char kDiary[] = "\x93\xfa\x8b\x4c";  // 日記 in code page 932

// ASSERT_EQ needs a function returning void and leaves only this function when it fails; the
// caller carries on with the failure recorded.
void set_file_time(const std::string& file, std::int64_t seconds) {
  // The first element is the access time and the second the last write time, both in whole
  // seconds, so the value read back compares equal to the one set.
  const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Googletest builds a new fixture for each test, so the folder, the reporter's failure state and
// the reader start fresh. Within one test the same reader takes source after source, as it does in
// a run.
class ParseEntry : public ::testing::Test {
 protected:
  // Writes bytes as the file relative below the input folder, with a known last write time.
  path source(const std::string& relative, const std::string& bytes) {
    // The bytes go first: writing updates the last write time, so a time set earlier would be
    // lost.
    write_bytes(dir.file(relative), bytes);
    set_file_time(dir.file(relative), kFileTime);
    return dir.wfile(relative);
  }

  // The tables call this again and again with "a.txt", relying on each write to replace the
  // content of the one before.
  entry parse(const std::string& relative, const std::string& bytes) {
    return parse_file(dir.wpath(), source(relative, bytes));
  }

  // The entry of file below folder, as a run reads it on one thread.
  entry parse_file(const path& folder, const path& file) {
    // A new entry for each call, so that no field can keep a value from the source parsed before.
    entry e;
    reader.parse(report, times, folder, file, e);
    return e;
  }

  // The error text a parse throws, or nothing.
  std::wstring syntax_error(const std::string& bytes) {
    try {
      parse("a.txt", bytes);
    } catch (const run_error& error) {
      return error.message();
    }
    // Expected errors begin with "bad syntax", so this text matches none of them, and a source
    // wrongly accepted shows up as a readable mismatch.
    return L"(no error)";
  }

  // The name is fixed to "a.txt" because syntax_error writes its source there; the two have to
  // agree.
  std::wstring bad_syntax(const std::wstring& line) {
    return L"bad syntax, what=" + line + L", file=" + dir.wfile("a.txt");
  }

  temp_dir dir;
  // Declared before the reporter, which is built on it: members are initialized in the order of
  // declaration and destroyed in reverse.
  console terminal;
  reporter report{terminal};
  local_time_reader times;
  // The settings may be a temporary, because the reader copies the two values it needs and keeps
  // no reference to the object.
  entry_reader reader{site_settings()};
};

TEST_F(ParseEntry, ReadsTheExampleEntry) {
  // Set before both the parse and local_seconds, so that they read the clock time in the same
  // zone: 18:30 in Tokyo is 09:30 UTC, which is 1199525400.
  scoped_time_zone zone("Asia/Tokyo");
  const std::string text = std::string("%entry_name\n") + kDiary +
                           "\n%entry_time\n2008.01.05.18.30.00\n%entry_category\ntravel\n"
                           "%p\nWe left at noon.\nThe sea was calm.\n%p\n%\na line of markup\n%\n";
  const entry e = parse("2008/diary-0105.txt", crlf_line_ends(text));
  EXPECT_EQ(e.entry_path, L"2008/diary-0105.html");
  EXPECT_EQ(e.entry_name, L"\u65e5\u8a18");
  EXPECT_EQ(e.entry_time, local_seconds(2008, 1, 5, 18, 30, 0));
  EXPECT_EQ(e.entry_category, std::vector<std::wstring>{L"travel"});
  // Paragraph lines are joined by "<br/>" with no line end of their own, while the raw line keeps
  // its LF, although the file on disk has CR LF.
  EXPECT_EQ(e.entry_body, L"<p>We left at noon.<br/>The sea was calm.</p>a line of markup\n");
  EXPECT_EQ(e.rss, L"We left at noon.");
  EXPECT_EQ(e.title, L"");
}

struct parse_case {
  const char* content;  // with LF line ends; written to disk with CR LF
  const wchar_t* body;
  const wchar_t* name;
  const wchar_t* title;
  const wchar_t* rss;
  // In the order of the file, each exact spelling once: "x", "x", "X", "x " gives three
  // categories, since case and trailing spaces count.
  std::vector<std::wstring> categories;
};

// Each row gives a whole source and all the fields it should yield. Repeating a single-value
// directive replaces the value, even with nothing: "%title", "t", "%title" at the end of the file
// leaves an empty title. An empty category, by contrast, is kept as an element of the list.
TEST_F(ParseEntry, FollowsTheDirectiveRules) {
  const parse_case cases[] = {
      {"", L"", L"", L"", L"", {}},
      // Value lines are taken verbatim, even when they look like a directive.
      {"%title\n%p\n", L"", L"", L"%p", L"", {}},
      {"%entry_name\n  two  words \n", L"", L"  two  words ", L"", L"", {}},
      {"%entry_name\n\n", L"", L"", L"", L"", {}},
      {"%title\na\n%title\nb\n%entry_name\nc\n%entry_name\nd\n", L"", L"d", L"b", L"", {}},
      {"%entry_category\nx\n%entry_category\nx\n%entry_category\nX\n%entry_category\nx \n",
       L"",
       L"",
       L"",
       L"",
       {L"x", L"X", L"x "}},
      // A value directive on the last line takes the empty value.
      {"%title\nt\n%title", L"", L"", L"", L"", {}},
      {"%entry_category", L"", L"", L"", L"", {L""}},
      {"%entry_name\nn\n%entry_name\n", L"", L"", L"", L"", {}},
      // Paragraphs.
      {"%p\nword\n\nother\n%p\n", L"<p>word<br/><br/>other</p>", L"", L"", L"word", {}},
      {"%p\n%\n%title\n%p \n %p\n%p\n", L"<p>%<br/>%title<br/>%p <br/> %p</p>", L"", L"", L"%", {}},
      {"%p\na\nb", L"<p>a<br/>b</p>", L"", L"", L"a", {}},
      {"%title\nt\n%p", L"<p></p>", L"", L"t", L"", {}},
      {"%p\n%p\n", L"<p></p>", L"", L"", L"", {}},
      {"%p\n%p\n%p\nx\n%p\n", L"<p></p><p>x</p>", L"", L"", L"x", {}},
      // Raw blocks are copied with LF and never give the feed description.
      {"%\n<div>\n\n  x\n%p\n%\n%p\npara\n%p\n",
       L"<div>\n\n  x\n%p\n<p>para</p>",
       L"",
       L"",
       L"para",
       {}},
      {"%\nto the end", L"to the end\n", L"", L"", L"", {}},
      // The feed description: a "%rss" value before the first paragraph line, else the first
      // paragraph line that keeps text without its tags; a later "%rss" replaces it.
      {"%rss\ndesc\n%p\npara\n%p\n", L"<p>para</p>", L"", L"", L"desc", {}},
      {"%rss\n\n%p\npara\n%p\n", L"<p>para</p>", L"", L"", L"para", {}},
      {"%p\npara\n%p\n%rss\nlater\n", L"<p>para</p>", L"", L"", L"later", {}},
      {"%p\n<img src=\"a.png\">\n<a href=\"u\">one</a> two <b>three</b> four\nlast\n%p\n",
       L"<p><img src=\"a.png\"><br/><a href=\"u\">one</a> two <b>three</b> four<br/>last</p>",
       L"",
       L"",
       L"one two three four",
       {}},
      {"%p\nsee <a href=\"u\">the harbour</a> today\n%p\n",
       L"<p>see <a href=\"u\">the harbour</a> today</p>",
       L"",
       L"",
       L"see the harbour today",
       {}},
      {"%p\n&amp; &lt;\n%p\n", L"<p>&amp; &lt;</p>", L"", L"", L"&amp; &lt;", {}},
  };
  for (const parse_case& c : cases) {
    const entry e = parse("a.txt", crlf_line_ends(c.content));
    SCOPED_TRACE(c.content);
    EXPECT_EQ(e.entry_body, c.body);
    EXPECT_EQ(e.entry_name, c.name);
    EXPECT_EQ(e.title, c.title);
    EXPECT_EQ(e.rss, c.rss);
    EXPECT_EQ(e.entry_category, c.categories);
    EXPECT_EQ(e.entry_path, L"a.html");
    // No row has an %entry_time, so the time has to come from the file.
    EXPECT_EQ(e.entry_time, kFileTime);
  }
}

// The Japanese title makes the comparison cover decoding as well as the splitting into lines.
TEST_F(ParseEntry, LfOnlyAndCrLfFilesReadAlike) {
  const std::string lf = std::string("%title\n") + kDiary + "\n%p\na\nb\n%p\n";
  const entry from_lf = parse("a.txt", lf);
  const entry from_crlf = parse("b.txt", crlf_line_ends(lf));
  EXPECT_EQ(from_lf.title, L"\u65e5\u8a18");
  EXPECT_EQ(from_crlf.title, from_lf.title);
  EXPECT_EQ(from_crlf.entry_body, from_lf.entry_body);
}

TEST_F(ParseEntry, ThrowsSyntaxErrorForALineThatIsNoDirective) {
  struct error_case {
    const char* content;
    // The offending line as the message quotes it, without its line end.
    std::wstring line;
  };
  // An empty line counts as trailing only if nothing but empty lines follows. In "%p", "x", "%p",
  // "", " " the last line holds a space, so the empty line before it is already the error and is
  // the one quoted. Directives match exactly: a leading or trailing space or another case makes
  // the line none.
  const error_case cases[] = {
      {"%tags\nx\n", L"%tags"},
      {"%entry_name\nn\n\n%p\nx\n%p\n", L""},
      // Empty lines are nothing only at the end of the file.
      {"%p\nx\n%p\n\n\n%title\nt\n", L""},
      {"%p\nx\n%p\n\n \n", L""},
      {"%p\nx\n%p\n \n", L" "},
      {"%p \nx\n", L"%p "},
      {"%title \nt\n", L"%title "},
      {"%Title\nt\n", L"%Title"},
      {" %p\n", L" %p"},
      {"plain text\n", L"plain text"},
      {"%\nraw\n%\n%%\n", L"%%"},
  };
  for (const error_case& c : cases) {
    EXPECT_EQ(syntax_error(crlf_line_ends(c.content)), bad_syntax(c.line)) << c.content;
  }
  // A lone CR stays in the line.
  EXPECT_EQ(syntax_error("%title\r\nt\r\n%p\r\r\n"), bad_syntax(L"%p\r"));
  // The message quotes the decoded line, not the bytes of the file.
  EXPECT_EQ(syntax_error(std::string("%p\nx\n%p\n") + kDiary + "\n"), bad_syntax(L"\u65e5\u8a18"));
}

// An editor's habit: the empty lines after the last directive, paragraph or raw block.
TEST_F(ParseEntry, EmptyLinesAtTheEndAreNothing) {
  struct trailing_case {
    const char* content;
    const wchar_t* body;
    const wchar_t* title;
  };
  // Where the reader stands decides what an empty line means. After "%title" the first is the
  // value and the second is nothing. Inside an open paragraph both count: "x", "", "" becomes
  // "x<br/><br/>".
  const trailing_case cases[] = {
      {"\n", L"", L""},
      {"\n\n\n", L"", L""},
      {"%p\nx\n%p\n\n", L"<p>x</p>", L""},
      {"%p\nx\n%p\n\n\n\n", L"<p>x</p>", L""},
      {"%\nraw\n%\n\n", L"raw\n", L""},
      {"%title\nt\n\n\n", L"", L"t"},
      // A value line may be empty, and the rest of a paragraph runs to the end of the file.
      {"%title\n\n\n", L"", L""},
      {"%p\nx\n\n\n", L"<p>x<br/><br/></p>", L""},
  };
  for (const trailing_case& c : cases) {
    SCOPED_TRACE(c.content);
    for (const std::string& bytes : {std::string(c.content), crlf_line_ends(c.content)}) {
      const entry e = parse("a.txt", bytes);
      EXPECT_EQ(e.entry_body, c.body);
      EXPECT_EQ(e.title, c.title);
    }
  }
}

// The byte-order mark says UTF-8 and is no part of the first line.
TEST_F(ParseEntry, ByteOrderMarkIsSkippedAndInvalidBytesAreReported) {
  // If the mark stayed in the text, the first line would not equal "%entry_name" and the parse
  // would throw.
  EXPECT_EQ(parse("a.txt", "\xEF\xBB\xBF%entry_name\r\nx\r\n").entry_name, L"x");
  entry e;
  EXPECT_EQ(testing::captured(
                [&] { e = parse("b.txt", "%p\r\n\x81\x20x\r\n\x82\r\n%p\r\n%title\r\n\x81"); }),
            "bad encoding, line=2, file=" + dir.file("b.txt") + "\n");
  EXPECT_EQ(e.entry_body, L"<p>\ufffd x<br/>\ufffd</p>");
  EXPECT_EQ(e.title, L"\ufffd");
}

// What reading a source gives: the entry, or the error it throws.
struct read_result {
  entry e;
  // Empty when nothing was thrown.
  std::wstring error;
};

// Both the error and the entry are compared, so after a throw the fields filled up to then must
// agree too. The body is checked as decoded text and as stored bytes. The entry_path is left out:
// neither read_bytes nor read_text is given the input folder it is relative to.
void expect_same_entries(const read_result& a, const read_result& b) {
  EXPECT_EQ(a.error, b.error);
  EXPECT_TRUE(a.e.entry_body == b.e.entry_body);
  EXPECT_EQ(a.e.entry_body.str(), b.e.entry_body.str());
  EXPECT_EQ(a.e.entry_body.bytes(), b.e.entry_body.bytes());
  EXPECT_EQ(a.e.entry_body.has_format(), b.e.entry_body.has_format());
  EXPECT_EQ(a.e.entry_name, b.e.entry_name);
  EXPECT_EQ(a.e.title, b.e.title);
  EXPECT_TRUE(a.e.rss == b.e.rss);
  EXPECT_EQ(a.e.entry_category, b.e.entry_category);
  EXPECT_EQ(a.e.entry_time, b.e.entry_time);
}

// Needs no folder, since the bytes are passed to the reader directly.
class ReadEntryBytes : public ::testing::Test {
 protected:
  console terminal;
  reporter report{terminal};
  local_time_reader times;
  entry_reader reader{site_settings()};
};

TEST_F(ReadEntryBytes, GivesWhatReadingTheTextGives) {
  scoped_time_zone zone("Asia/Tokyo");
  const path source(L"a.txt");
  struct bytes_case {
    std::string bytes;
    // Whether read_bytes should accept the bytes, rather than return false and leave them to
    // read_text.
    bool round_trips;
    text_encoding encoding = text_encoding::cp932;
  };
  const text_encoding utf8 = text_encoding::utf8;
  // The second byte of 0x83 0x5C equals an ASCII backslash, so a character must not be mistaken
  // for one by its trail byte. 0xED 0x40 decodes in code page 932 but encodes back to other bytes,
  // so it does not round-trip. The refused UTF-8 rows hold a cut-off sequence, an overlong form, a
  // surrogate and a value above U+10FFFF. Rows with a NUL pass their length, because a string
  // built from the bare literal would end there.
  const bytes_case cases[] = {
      {"", true},
      {"\r\n", true},
      {"%entry_name\r\n\x93\xfa\x8b\x4c\r\n%entry_time\r\n2008.01.05.18.30.00\r\n"
       "%entry_category\r\ntravel\r\n%entry_category\r\n\x83\x5c\r\n%title\r\nt\r\n"
       "%p\r\n<b>bold</b> \x83\x5c $& \\n\r\nsecond\r\n%p\r\n%\r\nraw <%title>\r\n%\r\n",
       true},
      {"%p\nLF only\n%p\n%rss\nfeed text\n%p\nmore\n", true},
      {"%p\r\r\nlone CR\r\r\nend\r%p\r\n%\r\nraw\r\r\n\r\n%", true},
      {"%p\r\nno final line end", true},
      {"%title\r\n", true},
      {"%entry_time\r\n2008.13.99\r\n", true},
      {"%p\r\nx\r\n%p\r\n\xb1\xb2\r\n", true},
      {"%p \r\nx\r\n", true},
      {"%p\r\nx\r\n%p\r\n\r\n\r\n", true},
      {"%p\r\nx\r\n%p\r\n\r\n\r\n%p\r\n", true},
      {"%p\r\nx\r\n%p\r\n\r\n\r", true},
      {"%p\r\n\x81\x20x\r\n%p\r\n", false},
      {"%title\r\n\x81", false},
      {"%title\r\n\xed\x40\r\n", false},
      {std::string("%p\r\na\0b\r\n%p\r\n", 14), false},
      {"%entry_name\r\n\xe6\x97\xa5\xe8\xa8\x98\r\n%entry_category\r\n\xe6\x97\x85\r\n"
       "%title\r\n\xc2\xa5 \xf0\x9f\x8c\x8a\r\n%p\r\n<b>\xe6\xb5\xb7</b> $& \\n\r\n"
       "\xef\xbd\x9e\xe3\x80\x9c\r\n%p\r\n%\r\nraw <%title>\r\n%\r\n",
       true, utf8},
      {"%p\r\r\nlone CR\r\r\n\xe6\x97\xa5\r%p\r\n%\r\nraw\r\r\n\r\n%", true, utf8},
      {"%p\r\n\xef\xbb\xbf\xf0\x9f\x8c\x8a\r\n%p\r\n\r\n", true, utf8},
      {"%p\r\n\xe6\x97\r\n%p\r\n", false, utf8},
      {"%title\r\n\xc0\xaf\r\n", false, utf8},
      {"%title\r\n\xed\xa0\x80\r\n", false, utf8},
      {"%title\r\n\xf4\x90\x80\x80\r\n", false, utf8},
      {std::string("%p\r\na\0b\r\n%p\r\n", 14), false, utf8},
  };
  for (const bytes_case& c : cases) {
    SCOPED_TRACE(c.bytes);
    read_result from_bytes;
    bool read = false;
    try {
      read = reader.read_bytes(report, times, c.bytes, c.encoding, source, from_bytes.e);
    } catch (const run_error& error) {
      // A throw counts as having read the bytes: "%p " round-trips and then fails as a directive,
      // and read_text must fail with the same message.
      read = true;
      from_bytes.error = error.message();
    }
    ASSERT_EQ(read, c.round_trips);
    if (!read) continue;
    read_result from_text;
    // read_text keeps the body in the encoding it finds in the entry, so this has to be set before
    // the call for the stored bytes to be comparable.
    from_text.e.entry_body = encoded_text(c.encoding);
    try {
      reader.read_text(report, times, text_from_disk(c.bytes, c.encoding), source, from_text.e);
    } catch (const run_error& error) {
      from_text.error = error.message();
    }
    expect_same_entries(from_bytes, from_text);
  }
}

TEST_F(ParseEntry, PagePathIsTheSourceBelowTheInputFolderAsHtml) {
  struct path_case {
    const char* file;
    const wchar_t* page;
  };
  // Only the last dot of the last component begins the extension: "x.tar.gz" keeps "x.tar", the
  // dot in "2008.01/d" belongs to the folder, and ".note" is all extension, leaving ".html".
  const path_case cases[] = {
      {"a.txt", L"a.html"},
      {"2008/b.txt", L"2008/b.html"},
      {"2008/05/c", L"2008/05/c.html"},
      {".note", L".html"},
      {"x.tar.gz", L"x.tar.html"},
      {"2008.01/d", L"2008.01/d.html"},
      {"\xe6\x97\xa5\xe8\xa8\x98.txt", L"\u65e5\u8a18.html"},
  };
  for (const path_case& c : cases) {
    EXPECT_EQ(parse(c.file, "").entry_path, c.page) << c.file;
  }
}

TEST_F(ParseEntry, PagePathWalkEndsForAnyInputFolderSpelling) {
  const path file = source("2008/b.txt", "");
  // Four spellings of the same folder. The one through "2008/.." resolves because writing the
  // source has created that subfolder.
  for (const std::wstring& folder :
       {dir.wpath() + L"/", dir.wpath() + L"//", dir.wpath() + L"/.", dir.wpath() + L"/2008/.."}) {
    EXPECT_EQ(parse_file(folder, file).entry_path, L"2008/b.html")
        << ::testing::PrintToString(folder);
  }
  // A source outside the folder keeps every component below the root.
  const std::wstring below_root = dir.wpath().substr(1) + L"/2008/b.html";
  EXPECT_EQ(parse_file(L"/", file).entry_path, below_root);
  EXPECT_EQ(parse_file(dir.wpath() + L"/elsewhere", file).entry_path, below_root);
  EXPECT_EQ(parse_file(L"relative/folder", file).entry_path, below_root);
}

TEST_F(ParseEntry, TimeDefaultsToLastWriteTimeInSupportedRange) {
  const path file = source("a.txt", "%title\nt\n");
  EXPECT_EQ(parse_file(dir.wpath(), file).entry_time, kFileTime);
  const path timed = source("b.txt", "%entry_time\n2008.01.05.18.30.00\n");
  EXPECT_EQ(parse_file(dir.wpath(), timed).entry_time, local_seconds(2008, 1, 5, 18, 30, 0));
  // A little under 28 hours before the epoch, to reach below the supported range.
  set_file_time(dir.file("a.txt"), -100000);
  struct stat info {};
  ASSERT_EQ(::stat(dir.file("a.txt").c_str(), &info), 0);
  // Read back from the file, because a file system may store another time than the one asked for;
  // without a negative time the check below would have nothing to show.
  if (info.st_mtime >= 0) GTEST_SKIP() << "the file system keeps no time before 1970";
  // A time before 1970 is raised to 0 instead of being kept negative.
  EXPECT_EQ(parse_file(dir.wpath(), file).entry_time, 0);
}

TEST_F(ParseEntry, MistakenTimeNamesThePageThenTheSourceLine) {
  const path file = source("2008/a.txt", "%title\nt\n%entry_time\n2008.01.05\n%p\nx\n%p\n");
  entry e;
  EXPECT_EQ(captured([&] { e = parse_file(dir.wpath(), file); }),
            "err: invalid entry time string (YYYY.MM.DD.hh.mm.ss) 2008.01.05, file=2008/a.html\n" +
                dir.file("2008/a.txt") +
                ":4: the time has no hour; it is written YYYY.MM.DD.hh.mm.ss\n");
  // The mistake does not stop the parse: the time falls back to the file's, the title is still
  // read, and the failure is remembered in the reporter.
  EXPECT_EQ(e.entry_time, kFileTime);
  EXPECT_EQ(e.title, L"t");
  EXPECT_TRUE(report.run_failed());
}

// Its target has no time, and the link's own time is no entry's: the host's error names it.
TEST_F(ParseEntry, DanglingLinkRaisesTheErrorNamingIt) {
  std::filesystem::create_symlink(dir.file("missing.txt"), dir.file("link.txt"));
  try {
    parse_file(dir.wpath(), dir.wfile("link.txt"));
    FAIL() << "no error";
  } catch (const run_error& error) {
    // The path in brackets is the link's own, not that of the missing target.
    EXPECT_EQ(error.message(),
              L"filesystem error: cannot get the last write time: No such file "
              L"or directory [" +
                  dir.wfile("link.txt") + L"]");
  }
}

// An entry that cannot be read ends the run, naming it and the system's reason: it would be
// published empty in its place.
TEST_F(ParseEntry, FileThatCannotBeReadEndsTheRunSayingWhy) {
  // A folder under a source's name gives a read failure that does not depend on the user's
  // permissions.
  std::filesystem::create_directory(dir.file("folder.txt"));
  struct unreadable_case {
    std::string name;
    std::wstring reason;
  };
  std::vector<unreadable_case> cases = {{"folder.txt", L"Is a directory"}};
  source("a.txt", "%title\nt\n");
  // Mode 0 takes away all access, but a privileged user can still open the file; hence the access
  // check before this case is added.
  ASSERT_EQ(::chmod(dir.file("a.txt").c_str(), 0), 0);
  // Only a user the permissions apply to cannot open it.
  if (::access(dir.file("a.txt").c_str(), R_OK) != 0)
    cases.push_back({"a.txt", L"Permission denied"});
  for (const unreadable_case& c : cases) {
    try {
      parse_file(dir.wpath(), dir.wfile(c.name));
      // Records the failure and lets the loop go on to the next case, where FAIL would leave the
      // test.
      ADD_FAILURE() << "no error for " << c.name;
    } catch (const run_error& e) {
      EXPECT_EQ(e.lines(),
                (std::vector<std::wstring>{L"fail to open input file, " + dir.wfile(c.name),
                                           dir.wfile(c.name) + L": " + c.reason}));
    }
  }
}

TEST_F(ParseEntry, MissingFileIsAFileSystemError) {
  EXPECT_THROW(parse_file(dir.wpath(), dir.wfile("gone.txt")), run_error);
}

TEST_F(ParseEntry, LongParagraphsAndLinesAreReadWhole) {
  std::string text = "%p\n";
  for (int i = 0; i < 200000; ++i) text += "<br>\n";
  text += "%p\n%p\n";
  const std::string long_line(400000, '<');
  text += long_line + "\n%p\n";
  const entry e = parse("a.txt", text);
  // In order: "<p>", 200000 lines of "<br>", the 199999 "<br/>" between them, "</p>", then "<p>",
  // the long line and "</p>", 2200009 characters in all.
  EXPECT_EQ(e.entry_body.size(), 3 + 200000 * 4 + 199999 * 5 + 4 + 3 + long_line.size() + 4);
  // Each "<br>" line is empty without its tag, so the search for a description passes all 200000
  // of them. In the long line no "<" is followed by a letter, so it is kept whole.
  EXPECT_EQ(e.rss, std::wstring(long_line.size(), L'<'));
}

TEST(StripTags, RemovesEachTagOnItsOwn) {
  struct strip_case {
    const wchar_t* line;
    const wchar_t* stripped;
  };
  // A quote that never closes does not hide the ">": in <a title="open>quote the tag ends at the
  // first ">" and "quote" remains. A comment ends only at "-->", so the ">" in "a > b" does not
  // close it, and one left open stays as text. In "<a<b>c" the tag runs from the first "<",
  // leaving "c".
  const strip_case cases[] = {
      {L"plain", L"plain"},
      {L"", L""},
      {L"<img src=\"a.png\">", L""},
      {L"see <a href=\"u\">the harbour</a> today", L"see the harbour today"},
      {L"<a href=\"u\">one</a> two <b>three</b> four", L"one two three four"},
      {L"<b>太字</b>とリンク <a href=\"http://example.com/\">example</a> & 1 < 2 > 0",
       L"太字とリンク example & 1 < 2 > 0"},
      {L"Ken & I went to the park at 5 < 6.", L"Ken & I went to the park at 5 < 6."},
      {L"a </b> c", L"a  c"},
      {L"line<br/>break<BR>", L"linebreak"},
      {L"a </> c", L"a </> c"},
      {L"a <> c", L"a <> c"},
      {L"a </ c", L"a </ c"},
      {L"a > b </ c", L"a > b </ c"},
      {L"a </x> b </ c", L"a  b </ c"},
      {L"x < y", L"x < y"},
      {L"x > y < z", L"x > y < z"},
      {L"1 < 2 > 3 < 4", L"1 < 2 > 3 < 4"},
      {L"a <3 b <= c", L"a <3 b <= c"},
      {L"&lt;b&gt; &amp; &#38;", L"&lt;b&gt; &amp; &#38;"},
      {L"a</b\r>c<d\u2028>e", L"ace"},
      {L"<a title=\"1 > 0\" href='x>y'>link</a>", L"link"},
      {L"<a title=\"open>quote", L"quote"},
      {L"<a title=\"open>quote</a>", L"quote"},
      {L"a<!-- a > b -->c<!---->d", L"acd"},
      {L"a<!-- never closed > b", L"a<!-- never closed > b"},
      {L"<!DOCTYPE html><?xml version=\"1.0\"?>x", L"x"},
      {L"<%title> and <%entry_body>", L"<%title> and <%entry_body>"},
      {L"<![CDATA[ a < b ]]>", L""},
      {L"<unclosed", L"<unclosed"},
      {L"<a<b>c", L"c"},
  };
  for (const strip_case& c : cases) {
    EXPECT_EQ(strip_tags(c.line), c.stripped) << ::testing::PrintToString(std::wstring(c.line));
  }
}

// However many openers a line holds, it is read in about one pass.
TEST(StripTags, LinesOfOpenersAreStrippedWhole) {
  // Each opener is repeated to at least 300000 characters. Searching to the end of the line from
  // every "<a" would take 150000 searches over 150000 characters on average, some 22 billion
  // steps.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"<a", L""}, {L"<a\"", L""}, {L"<!--", L""}, {L"<", L""}, {L"</", L""}};
  for (const auto& [opener, stripped] : cases) {
    std::wstring line;
    while (line.size() < 300000) line += opener;
    EXPECT_EQ(strip_tags(line), line) << ::testing::PrintToString(opener);
    // One ">" at the end closes the tag begun by the first opener, and the whole line goes. After
    // "<!--" it completes "-->", which ends the comment. "<" and "</" are never followed by a
    // letter here, so they begin no tag and the line stays.
    EXPECT_EQ(strip_tags(line + L">"), opener == L"<" || opener == L"</" ? line + L">" : stripped)
        << ::testing::PrintToString(opener);
  }
}

TEST(StripTags, LongLineWithoutClosingBracketStaysAsItIs) {
  std::wstring line;
  while (line.size() < 300000) line += L"</";
  // Each "</" is followed by "<" or the end of the line, so none begins a tag.
  EXPECT_EQ(strip_tags(line), line);
}

}  // namespace
}  // namespace diarygen
