/*
 * Compares shared_entry_header with a fresh entry_header call after each change that can alter the
 * fragment.
 */
#include "site/header_memo.h"

#include <gtest/gtest.h>

#include "site/entry_fragments.h"
#include "site/site_test_support.h"

namespace diarygen {
namespace {

using testing::local_seconds;
using testing::make_entry;
using testing::site_test;

class HeaderMemo : public site_test {
 protected:
  // The memo outlives a test, so it is emptied here to keep fragments from reaching the next one.
  void TearDown() override {
    forget_entry_headers();
    site_test::TearDown();
  }
};

// A remembered fragment must never differ from the one entry_header makes at that moment.
TEST_F(HeaderMemo, GivesWhatEntryHeaderGivesNow) {
  add_to_category(L"a", 0);
  add_to_category(L"b", 0);
  const std::wstring header = L"<%entry_name>/<%entry_time>/<%entry_category>";
  entry e = make_entry(L"a.html", L"A", local_seconds(2008, 1, 5), {L"a"});
  EXPECT_EQ(shared_entry_header(e, header), entry_header(e, header));
  // The same call again: the first one filled the memo, this one finds the fragment there.
  EXPECT_EQ(shared_entry_header(e, header), entry_header(e, header));

  e.entry_category = {L"b"};
  EXPECT_EQ(shared_entry_header(e, header), entry_header(e, header));
  e.entry_name = L"A2";
  EXPECT_EQ(shared_entry_header(e, header), entry_header(e, header));
  // From here the entry itself stays as it is; the base address and then the time zone change, and
  // must reach the key through the link and time texts.
  home_addr() = L"http://other.example/";
  EXPECT_EQ(shared_entry_header(e, header), entry_header(e, header));
  testing::set_time_zone("JST-9");
  EXPECT_EQ(shared_entry_header(e, header), entry_header(e, header));
  // Another template empties the memo, and the call after forget_entry_headers has to fill it
  // anew.
  EXPECT_EQ(shared_entry_header(e, L"other <%entry_name>"),
            entry_header(e, L"other <%entry_name>"));
  forget_entry_headers();
  EXPECT_EQ(shared_entry_header(e, header), entry_header(e, header));
}

}  // namespace
}  // namespace diarygen
