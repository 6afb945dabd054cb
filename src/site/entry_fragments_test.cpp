#include "site/entry_fragments.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "site_test_support.h"
#include "text/run_error.h"

namespace diarygen {
namespace {

using testing::local_seconds;
using testing::make_entry;
using testing::site_test;

class EntryFragments : public site_test {
 protected:
  const std::int64_t time = local_seconds(2008, 1, 5, 18, 30, 0);
};

TEST_F(EntryFragments, EntryLinkIsAnAnchorWithTheNameUnescaped) {
  const entry e = make_entry(L"2008/a.html", L"Fish & <chips>", time);
  EXPECT_EQ(entry_link(run.settings, e),
            L"<a href=\"http://d.example/2008/a.html\">Fish & <chips></a>");
}

TEST_F(EntryFragments, CategoryItemLinksToTheCategoryPage) {
  // Registered first to take number 0, so the expected category1.html shows that the address
  // follows the registered position.
  run.categories.add(L"x", 0);
  run.categories.add(L"travel", 0);
  std::wstring list = L"<ul>";
  append_category_item(run, L"travel", L" (3)", list);
  EXPECT_EQ(list,
            L"<ul><li class=\"category\"><a href=\"http://d.example/category/category1.html\">"
            L"travel (3)</a></li>");
  // Holds the text with one item in it, to compare after the throw.
  const std::wstring before = list;
  EXPECT_THROW(append_category_item(run, L"missing", L"", list), run_error);
  EXPECT_EQ(list, before) << "a failed item adds nothing";
}

TEST_F(EntryFragments, HeaderFillsNameTimeAndCategories) {
  run.categories.add(L"A", 0);
  run.categories.add(L"B", 0);
  // The categories are in the opposite order to their registration: the expected items run
  // category1, category0, so the entry's own order decides.
  const entry e = make_entry(L"a.html", L"Name", time, {L"B", L"A"});
  // The time text ends in a line feed, which therefore stands before the closing paragraph tag.
  EXPECT_EQ(
      entry_header(run, e, L"[<%entry_name>|<p><%entry_time></p>|<%entry_category>]"),
      L"[<a href=\"http://d.example/a.html\">Name</a>|<p>Sat Jan 05 18:30:00 2008\n</p>|"
      L"<li class=\"category\"><a href=\"http://d.example/category/category1.html\">B</a></li>"
      L"<li class=\"category\"><a href=\"http://d.example/category/category0.html\">A</a></li>"
      L"]");
}

TEST_F(EntryFragments, UncategorisedEntryShowsTheDefaultCategory) {
  run.categories.add(L"x", 0);
  run.categories.add(L"未分類", 0);
  const entry e = make_entry(L"a.html", L"Name", time);
  EXPECT_EQ(entry_header(run, e, L"<%entry_category>"),
            L"<li class=\"category\"><a href=\"http://d.example/category/category1.html\">"
            L"未分類</a></li>");
}

TEST_F(EntryFragments, TemplateWithoutPlaceholdersIsTheSameForEveryEntry) {
  // Needed although the template shows no category: entry_header makes the category items before
  // it looks for their placeholder, and an unregistered default would throw.
  run.categories.add(L"未分類", 0);
  EXPECT_EQ(entry_header(run, make_entry(L"a.html", L"A", time), L"<div>fixed</div>"),
            L"<div>fixed</div>");
  EXPECT_EQ(entry_header(run, make_entry(L"b.html", L"B", time + 99), L"<div>fixed</div>"),
            L"<div>fixed</div>");
}

TEST_F(EntryFragments, InsertedTextIsReadAsAFormatAndSearchedByLaterSteps) {
  run.categories.add(L"未分類", 0);
  // In turn: "$100" vanishes and leaves both spaces around it; a time placeholder in a name is
  // filled by the later time step; "$&" gives back the matched placeholder, which the finished
  // name step does not fill again; a backslash and t become a tab.
  const struct {
    const wchar_t* name;
    const wchar_t* shown;
  } cases[] = {
      {L"cost $100 now", L"cost  now"},
      {L"at <%entry_time>", L"at Sat Jan 05 18:30:00 2008\n"},
      {L"a $& b", L"a <%entry_name> b"},
      {L"tab\\tend", L"tab\tend"},
  };
  for (const auto& c : cases) {
    const entry e = make_entry(L"a.html", c.name, time);
    EXPECT_EQ(entry_header(run, e, L"<%entry_name>"),
              std::wstring(L"<a href=\"http://d.example/a.html\">") + c.shown + L"</a>")
        << c.name;
  }
}

TEST_F(EntryFragments, HeadersAreTheEntriesHeadersMadeOnce) {
  run.categories.add(L"未分類", 0);
  const std::wstring header_template = L"[<%entry_name>|<%entry_category>]";
  // The names hold a format sequence and characters outside ASCII, so both the reading of values
  // and the encoding affect the stored bytes.
  const entry_list entries = {make_entry(L"a.html", L"\u65e5 $& A", time),
                              make_entry(L"b.html", L"B \u2603", time)};
  // Kept in the encoding of the pages that show them, UTF-8 with the mark as UTF-8.
  const text_encoding encodings[] = {text_encoding::cp932, text_encoding::utf8,
                                     text_encoding::utf8_with_mark};
  for (const text_encoding encoding : encodings) {
    entry_headers headers(entries);
    headers.make(run, header_template, encoding);
    const text_encoding kept = is_utf8(encoding) ? text_encoding::utf8 : text_encoding::cp932;
    // The second round shows that reading a header leaves the stored one as it was.
    for (int round = 0; round < 2; ++round) {
      // Taken by reference, as a header is found from the entry's address within the list.
      for (const entry& e : entries) {
        const std::wstring header = entry_header(run, e, header_template);
        EXPECT_EQ(headers.of(e), header);
        EXPECT_EQ(headers.of(e).bytes(), text_to_disk(header, kept));
      }
    }
    // Equal addresses show that a stored object is handed out, not one made for each call.
    EXPECT_EQ(&headers.of(entries[1]), &headers.of(entries[1]));
  }
}

}  // namespace
}  // namespace diarygen
