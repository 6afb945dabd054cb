/*
 * Writes whole sites into a temporary output folder and compares the files' bytes and the captured
 * report lines. The helpers below build the expected links, neighbour items and pages
 * independently of the code under test. Each test lists its entries newest first, has them
 * counted, and passes them to write_pages, which makes the headers, queues the pages and runs the
 * jobs. The order of the report lines is checked as well as their text.
 */
#include "site/entry_pages.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "site_test_support.h"

namespace diarygen {
namespace {

using testing::disk_bytes;
using testing::file_exists;
using testing::kWaitedOnEmptyInput;
using testing::local_seconds;
using testing::make_entry;
using testing::new_file_lines;
using testing::read_bytes;
using testing::site_test;
using testing::write_bytes;

// Each placeholder has its own labelled line, so a mismatch shows which value is wrong.
const std::wstring kEntry =
    L"T=<%title>\nH=<%header>\nB=<%entry_body>\nN=<%newer_li>\nO=<%older_li>\n";
const std::wstring kHeader = L"[<%entry_name>]";

std::wstring link(const std::wstring& path, const std::wstring& name) {
  return L"<a href=\"http://d.example/" + path + L"\">" + name + L"</a>";
}

// The inner link closes its own anchor and the item then closes the outer one, hence two closing
// anchor tags in a row.
std::wstring newer(const std::wstring& path, const std::wstring& name) {
  return L"<li class=\"newer\">Newer: <a href=\"http://d.example/" + path +
         L"\" title=\"previous page\">" + link(path, name) + L"</a></li>";
}

std::wstring older(const std::wstring& path, const std::wstring& name) {
  return L"<li class=\"older\">Older: <a href=\"http://d.example/" + path +
         L"\" title=\"next page\">" + link(path, name) + L"</a></li>";
}

// The text expected from kEntry and kHeader together. The title is passed apart from the name
// because index.html shows the site's name there, and an entry may have a title of its own.
std::wstring page(const std::wstring& title, const std::wstring& path, const std::wstring& name,
                  const std::wstring& body, const std::wstring& newer_li,
                  const std::wstring& older_li) {
  return L"T=" + title + L"\nH=[" + link(path, name) + L"]\nB=" + body + L"\nN=" + newer_li +
         L"\nO=" + older_li + L"\n";
}

class EntryPages : public site_test {
 protected:
  // Three entries, newest first, so that the middle one has both neighbours. Its title is empty,
  // which makes its page fall back to the name "E2".
  std::vector<entry> three() {
    std::vector<entry> entries = {
        make_entry(L"e1.html", L"E1", local_seconds(2009, 3, 3), {}, L"First", L"body 1"),
        make_entry(L"e2.html", L"E2", local_seconds(2009, 3, 2), {}, L"", L"body 2"),
        make_entry(L"e3.html", L"E3", local_seconds(2009, 3, 1), {}, L"Third", L"body 3"),
    };
    // Comes before the headers are made, since making one looks up the entry's category even when
    // the template shows none.
    count_all(entries);
    return entries;
  }
  // The run's entry pages, with the entries' headers made from header_template.
  void write_pages(const std::wstring& entry_template, const std::wstring& header_template,
                   const std::wstring& out_folder, entry_list& entries, bool index_auto) {
    // The queued jobs keep references to the headers and the entries, so both must live until
    // jobs.run returns.
    entry_headers headers(entries);
    headers.make(run, header_template, text_encoding::cp932);
    page_jobs jobs;
    // Only queues the pages; the files are written by the run below.
    add_entry_pages(run, entry_template, headers, out_folder, entries, index_auto, jobs);
    jobs.run(run.threads, run.files, run.report, run.written, nullptr, run.done_with);
  }
};

TEST_F(EntryPages, NeighbourItemsNestTheEntryLink) {
  const entry e = make_entry(L"2008/a.html", L"A", 0);
  EXPECT_EQ(newer_item(run.settings, &e), newer(L"2008/a.html", L"A"));
  EXPECT_EQ(older_item(run.settings, &e), older(L"2008/a.html", L"A"));
  EXPECT_EQ(newer_item(run.settings, nullptr), L"");
  EXPECT_EQ(older_item(run.settings, nullptr), L"");
}

TEST_F(EntryPages, EachPageLinksItsNeighboursAndTheIndexComesFirst) {
  std::vector<entry> entries = three();
  EXPECT_EQ(testing::captured([&] { write_pages(kEntry, kHeader, out(), entries, true); }),
            new_file_lines(out_file("index.html")) + new_file_lines(out_file("e1.html")) +
                new_file_lines(out_file("e2.html")) + new_file_lines(out_file("e3.html")));
  // The index has the same header, body and older link as e1.html below and differs only in its
  // title, "Diary" in place of "First".
  EXPECT_EQ(
      read_bytes(out_file("index.html")),
      disk_bytes(page(L"Diary", L"e1.html", L"E1", L"body 1", L"", older(L"e2.html", L"E2"))));
  EXPECT_EQ(read_bytes(out_file("e1.html")), disk_bytes(page(L"First", L"e1.html", L"E1", L"body 1",
                                                             L"", older(L"e2.html", L"E2"))));
  EXPECT_EQ(read_bytes(out_file("e2.html")),
            disk_bytes(page(L"E2", L"e2.html", L"E2", L"body 2", newer(L"e1.html", L"E1"),
                            older(L"e3.html", L"E3"))));
  EXPECT_EQ(read_bytes(out_file("e3.html")), disk_bytes(page(L"Third", L"e3.html", L"E3", L"body 3",
                                                             newer(L"e2.html", L"E2"), L"")));
}

TEST_F(EntryPages, SingleEntryIsWrittenAsIndexAndAsItsOwnPage) {
  // The body itself holds the title placeholder. The title is filled after the body is in place,
  // so the same body reads "Diary!" in the index and "A!" on the entry's own page.
  std::vector<entry> entries = {
      make_entry(L"a.html", L"A", local_seconds(2009, 3, 1), {}, L"", L"<%title>!")};
  count_all(entries);
  testing::captured([&] { write_pages(kEntry, kHeader, out(), entries, true); });
  EXPECT_EQ(read_bytes(out_file("index.html")),
            disk_bytes(page(L"Diary", L"a.html", L"A", L"Diary!", L"", L"")));
  EXPECT_EQ(read_bytes(out_file("a.html")),
            disk_bytes(page(L"A", L"a.html", L"A", L"A!", L"", L"")));
}

TEST_F(EntryPages, WithoutIndexAutoTheOldIndexStays) {
  // Content no page would produce, so an overwritten index could not pass for the old one.
  write_bytes(out_file("index.html"), "old index");
  std::vector<entry> entries = three();
  EXPECT_EQ(testing::captured([&] { write_pages(kEntry, kHeader, out(), entries, false); }),
            new_file_lines(out_file("e1.html")) + new_file_lines(out_file("e2.html")) +
                new_file_lines(out_file("e3.html")));
  EXPECT_EQ(read_bytes(out_file("index.html")), "old index");
}

TEST_F(EntryPages, EmptyListWritesNothing) {
  std::vector<entry> entries;
  EXPECT_EQ(testing::captured([&] { write_pages(kEntry, kHeader, out(), entries, true); }), "");
  EXPECT_FALSE(file_exists(out_file("index.html")));
}

TEST_F(EntryPages, MissingFoldersOfThePagePathAreCreated) {
  std::vector<entry> entries = {make_entry(L"2008/01/a.html", L"A", local_seconds(2008, 1, 1))};
  count_all(entries);
  // A template without placeholders makes the page the single byte "x", which leaves only the
  // folders and the address to check.
  EXPECT_EQ(testing::captured([&] { write_pages(L"x", L"", out(), entries, false); }),
            new_file_lines(out_file("2008/01/a.html")));
  EXPECT_EQ(read_bytes(out_file("2008/01/a.html")), "x");
}

TEST_F(EntryPages, SecondRunSkipsUnchangedPages) {
  std::vector<entry> entries = three();
  // Copied before the first run, so the second starts from entries that run has not handled and
  // makes its headers anew.
  std::vector<entry> again = entries;
  testing::captured([&] { write_pages(kEntry, kHeader, out(), entries, true); });
  EXPECT_EQ(testing::captured([&] { write_pages(kEntry, kHeader, out(), again, true); }),
            "skip " + out_file("index.html") + "\nskip " + out_file("e1.html") + "\nskip " +
                out_file("e2.html") + "\nskip " + out_file("e3.html") + "\n");
}

// A page address that would lead out of the output folder is refused like a page that cannot
// be opened, and no folder is made for it; the index page, at a safe address, is still written.
TEST_F(EntryPages, AddressLeadingOutOfTheOutputFolderIsNotWritten) {
  // The first four lead out by a parent step, by more steps up than down, by a backslash form and
  // by an absolute path. The last two would stay inside, but an address with a "." step or an
  // empty step is refused as well.
  const wchar_t* const addresses[] = {
      L"../escaped.html",
      L"x/../../escaped.html",
      L"..\\made\\escaped.html",
      L"/tmp/escaped.html",
      L"./a.html",
      L"x//a.html",
  };
  for (const wchar_t* address : addresses) {
    // A new root for each address keeps one case's files out of the next one's listing. The output
    // folder lies one level below it, so a page escaping by one step would still land where the
    // listing sees it.
    testing::temp_dir root;
    write_bytes(root.file("out/.keep"), "");
    const std::wstring out_folder = root.wfile("out");
    std::vector<entry> entries = {make_entry(address, L"A", local_seconds(2009, 3, 1))};
    count_all(entries);
    // Joined as text, because joining paths would drop the output folder before an absolute
    // address; the report names the file in this unresolved form.
    const std::string file_name = root.file("out") + "/" + std::filesystem::path(address).string();
    // The index is made from the same entry but goes to its own fixed name, so it is written
    // before the entry's page is refused.
    EXPECT_EQ(testing::captured([&] { write_pages(L"page", L"", out_folder, entries, true); }),
              new_file_lines(root.file("out/index.html")) + "fail to open output file, " +
                  file_name + "\n" + file_name +
                  ": the page's address leads outside the output folder" + kWaitedOnEmptyInput)
        << file_name;
    std::vector<std::string> below;
    for (const auto& item : testing::tree_below(root.path())) below.push_back(item.first);
    // No "x/" or "made/" appears: the address is checked before its folders are made.
    EXPECT_EQ(below, (std::vector<std::string>{"out/", "out/.keep", "out/index.html"}))
        << file_name;
    // The absolute address points outside the temporary root, where the listing cannot see it.
    EXPECT_FALSE(file_exists("/tmp/escaped.html"));
  }
}

}  // namespace
}  // namespace diarygen
