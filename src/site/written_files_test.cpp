/*
 * Checks the list of files written below one output folder: which addresses it takes, how its
 * bytes spell them, and which bytes it refuses to read. Most tests build a list with list_of or
 * add, then compare its exact bytes or send them through from_bytes and compare what comes back.
 * Lists whose files have no records begin with format 1, and a list with a record begins with
 * format 2. The later tests cover records, whose use depends on the time the list was written, and
 * the merging and comparing of two lists.
 */
#include "site/written_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/file_name.h"

namespace diarygen {
namespace {

const std::wstring kOut = L"/site/out";

// add takes a full path, so each address is put below kOut first. One that add turns down is left
// out without a word.
written_files list_of(const std::vector<std::wstring>& addresses) {
  written_files list(kOut);
  for (const std::wstring& address : addresses) list.add(kOut + L"/" + address);
  return list;
}

// The list the bytes hold below kOut, read on threads threads.
std::optional<written_files> read_list(std::string_view bytes, std::int64_t written_at_ns = 0,
                                       unsigned threads = 1) {
  job_threads workers(threads);
  return written_files::from_bytes(kOut, bytes, written_at_ns, workers);
}

// Every address of list, in its order.
std::vector<std::wstring> addresses(const written_files& list) {
  // Nothing is in an empty list of the same folder, so the difference is the whole list. Records
  // do not show in it.
  return list.addresses_not_in(written_files(kOut));
}

TEST(WrittenFiles, ListsAddressesBelowTheFolderInOrder) {
  const written_files list =
      list_of({L"month/2009.3.html", L"a.html", L"2009/b.html", L"a.html", L"日記.html"});
  // The order is that of the characters: "2" before "a" before "m" before the kanji, whose UTF-8
  // bytes are spelt out here. a.html was added twice and stands once.
  EXPECT_EQ(list.bytes(),
            "diarygen-files 1\n2009/b.html\na.html\nmonth/2009.3.html\n\xe6\x97\xa5\xe8\xa8\x98"
            ".html\n");
  // What leads out of the folder, or is not below it, is no file of the list.
  written_files outside(kOut);
  // "/site/outside" begins with the text of the folder without being below it, so comparing
  // prefixes alone would take it. The last two hold an empty step and a "." step.
  for (const std::wstring& name :
       {std::wstring(L"/site/out/../config.txt"), std::wstring(L"/site/outside/a.html"),
        std::wstring(L"/site/out"), std::wstring(L"/site/out/"), std::wstring(L"/elsewhere"),
        std::wstring(L"/site/out/a//b.html"), std::wstring(L"/site/out/./a.html")}) {
    outside.add(name);
  }
  EXPECT_TRUE(addresses(outside).empty());
  EXPECT_EQ(list.list_name(), L"/site/out/.diarygen-files");
}

TEST(WrittenFiles, EscapesWhatALineCouldNotHold) {
  // The last name really holds a backslash followed by "x41". Its backslash must be doubled, or it
  // would read back as "xA.html". The bytes ff and c3 are not valid UTF-8 here, so they are
  // escaped one by one.
  const written_files list = list_of({L"a\\b.html", L"tab\t.html", L"cr\r.html", L"del\x7f.html",
                                      from_file_name("raw\xff\xc3.html"), L"x\\x41.html"});
  EXPECT_EQ(list.bytes(),
            "diarygen-files 1\na\\\\b.html\ncr\\x0d.html\ndel\\x7f.html\nraw\\xff\\xc3.html\ntab"
            "\\x09.html\nx\\\\x41.html\n");
}

// Any name, of any bytes but NUL and the separator, reads back from the list as it was.
TEST(WrittenFiles, EveryNameReadsBack) {
  // The fixed seed gives the same names on every run, so a failure can be repeated.
  std::mt19937 random(7);
  written_files list(kOut);
  for (int i = 0; i < 2000; ++i) {
    std::string name;
    const int length = 1 + static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k) {
      // 1 + (0 to 254) gives 1 to 255, so NUL never comes up.
      char byte = static_cast<char>(1 + random() % 255);
      if (byte == '/') byte = '\\';
      name += byte;
    }
    if (name == "." || name == "..") continue;
    list.add(kOut + L"/f/" + from_file_name(name));
  }
  const std::optional<written_files> read = read_list(list.bytes());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(addresses(*read), addresses(list));
  EXPECT_EQ(read->bytes(), list.bytes());
}

TEST(WrittenFiles, ReadsOnlyListsOfItsFormatThatStayInTheFolder) {
  EXPECT_TRUE(addresses(*read_list("diarygen-files 1\n")).empty());
  // The last line may lack its LF, but the header line may not, as the second case below shows.
  EXPECT_EQ(addresses(*read_list("diarygen-files 1\na.html")).size(), 1u);
  // In the last case "\x2f" spells "/", making the address "a/..": steps have to be judged after
  // unescaping. A bare tab is refused too, as a name's own tab is written "\x09".
  for (const std::string bytes :
       {"", "diarygen-files 1", "diarygen-files 2\na.html\n", "Diarygen-files 1\n",
        "diarygen-files 1\r\na.html\r\n", "diarygen-files 1\n\n", "diarygen-files 1\n../a\n",
        "diarygen-files 1\n/etc/passwd\n", "diarygen-files 1\na/../../b\n",
        "diarygen-files 1\na\\q\n", "diarygen-files 1\na\\x4\n", "diarygen-files 1\na\\xZZ\n",
        "diarygen-files 1\na\\\n", "diarygen-files 1\na\tb\n", "diarygen-files 1\na\\x2f..\n"}) {
    EXPECT_FALSE(read_list(bytes).has_value()) << bytes;
  }
}

const std::string kHash = "0123456789abcdef0123456789abcdef";

// A list of many parts reads on many threads as on one, lines spelt twice taken once; a bad line
// in any part, the last included, makes it no list.
TEST(WrittenFiles, LongListReadsOnThreadsAsOnOne) {
  std::string bytes = "diarygen-files 2\n";
  for (int i = 0; i < 20000; ++i) {
    std::string name = "2009/" + std::to_string(100000 + i) + ".html";
    bytes += name + "\t20\t100\t101\t7\t" + kHash + "\n";
    // "\\x6d" spells "m": the same name as the line before it once read.
    if (i % 5000 == 0) bytes += "2009/" + std::to_string(100000 + i) + ".ht\\x6dl\t-\n";
  }
  // 200 is later than the records' 101, so they are trusted.
  const std::optional<written_files> one = read_list(bytes, 200, 1);
  const std::optional<written_files> many = read_list(bytes, 200, 8);
  ASSERT_TRUE(one.has_value());
  ASSERT_TRUE(many.has_value());
  EXPECT_EQ(addresses(*many).size(), 20000u);
  EXPECT_EQ(many->bytes(), one->bytes());
  // Its two lines disagree, one with a record and one with "-", and the address ends up without
  // one.
  EXPECT_EQ(many->record_of(kOut + L"/2009/100000.html"), nullptr);
  EXPECT_NE(many->record_of(kOut + L"/2009/100001.html"), nullptr);
  // size - 2 is the last digit of the last line's hash, so that round breaks the very end of the
  // list.
  for (const size_t at : {bytes.size() / 2, bytes.size() - 2}) {
    std::string broken = bytes;
    broken.insert(at, "../");
    // Adds a whole line of good form whose address leads out of the folder, right after the line
    // broken above.
    broken.insert(broken.find('\n', at) + 1, "../x\t-\n");
    EXPECT_FALSE(read_list(broken, 200, 8).has_value()) << at;
  }
}

// A list with a record reads back with it, and record_of trusts it only when it is older than
// the list; a file without one takes "-".
TEST(WrittenFiles, RecordsReadBackAndAreTrustedWhenOlderThanTheList) {
  written_files list(kOut);
  list.add(kOut + L"/a.html", file_record{{20, 100, 101, 7}, kHash});
  list.add(kOut + L"/index.rdf");
  const std::string bytes = list.bytes();
  EXPECT_EQ(bytes, "diarygen-files 2\na.html\t20\t100\t101\t7\t" + kHash + "\nindex.rdf\t-\n");
  // The record's later time is 101. Only 102 is past it: a list written at that same moment is not
  // enough.
  for (const std::int64_t written_at : {102, 101, 0}) {
    const std::optional<written_files> read = read_list(bytes, written_at);
    ASSERT_TRUE(read.has_value());
    // A record that is not trusted is still kept and written out again unchanged.
    EXPECT_EQ(read->bytes(), bytes);
    const file_record* record = read->record_of(kOut + L"/a.html");
    EXPECT_EQ(record != nullptr, written_at > 101) << written_at;
    // index.rdf has no record, yet this holds at 102: a file without one does not count against
    // the list.
    EXPECT_EQ(read->trusts_every_record(), written_at > 101) << written_at;
    if (record != nullptr) {
      // The outer parentheses keep the commas in the braces from splitting the macro's arguments.
      EXPECT_EQ(record->stamp, (file_stamp{20, 100, 101, 7}));
      EXPECT_EQ(record->hash, kHash);
    }
    EXPECT_EQ(read->record_of(kOut + L"/index.rdf"), nullptr);
  }
}

TEST(WrittenFiles, ListWithATornRecordIsNoList) {
  const std::string head = "diarygen-files 2\na.html\t";
  // Each case is one step from a good line: a field too few or too many, a hash of 31 digits or in
  // capitals, a sign before a number. The last number is beyond 64 bits and must be refused, not
  // wrapped round.
  for (const std::string& fields : std::vector<std::string>{
           "", "-x", "20\t100\t101\t7", "20\t100\t101\t7\t" + kHash + "\t",
           "20\t100\t101\tx\t" + kHash, "20\t100\t101\t7\t" + kHash.substr(1),
           "20\t100\t101\t7\t" + std::string(32, 'A'), "+20\t100\t101\t7\t" + kHash,
           "20\t100\t101\t99999999999999999999\t" + kHash}) {
    EXPECT_FALSE(read_list(head + fields + "\n").has_value()) << fields;
  }
  EXPECT_FALSE(read_list("diarygen-files 2\na.html\n").has_value());
}

TEST(WrittenFiles, KeepsWhatAnotherListHoldsWhereAsked) {
  const written_files last = list_of({L"a.html", L"category/category0.html", L"index.rdf"});
  written_files made = list_of({L"b.html"});
  // The condition gets addresses relative to the folder, as holds does, not full paths.
  made.add_from(last, [](const std::wstring& address) { return address != L"a.html"; });
  EXPECT_EQ(made.bytes(), "diarygen-files 1\nb.html\ncategory/category0.html\nindex.rdf\n");
  EXPECT_TRUE(made.holds(L"index.rdf"));
  EXPECT_FALSE(made.holds(L"a.html"));
}

TEST(WrittenFiles, TellsTheAddressesAnotherListDoesNotHold) {
  struct case_t {
    std::vector<std::wstring> last, made, missing;
  };
  // Covers lists that interleave, either side empty, everything held, and a missing address that
  // sorts after all of the other list.
  for (const case_t& c :
       std::vector<case_t>{{{L"a.html", L"2009/b.html", L"d.html", L"日記.html"},
                            {L"2009/b.html", L"e.html"},
                            {L"a.html", L"d.html", L"日記.html"}},
                           {{L"a.html"}, {}, {L"a.html"}},
                           {{}, {L"a.html"}, {}},
                           {{L"a.html", L"b.html"}, {L"a.html", L"b.html", L"c.html"}, {}},
                           {{L"z.html"}, {L"a.html", L"b.html"}, {L"z.html"}}}) {
    EXPECT_EQ(list_of(c.last).addresses_not_in(list_of(c.made)), c.missing);
  }
}

}  // namespace
}  // namespace diarygen
