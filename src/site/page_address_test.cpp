/*
 * Checks how page paths, URLs and output file names are put together from numbers, names and
 * addresses. The URL tests follow one rule throughout: home_addr goes in front unchanged and only
 * the address after it is escaped. The last test covers the separate question of which addresses
 * name a file below the output folder.
 */
#include "site/page_address.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "site_test_support.h"
#include "text/run_error.h"

namespace diarygen {
namespace {

using testing::site_test;

class PageAddress : public site_test {};

// The lowest value has no positive counterpart in 32 bits, so it fails unless the number is
// widened before it is negated.
TEST_F(PageAddress, DecimalTextIsPlainDigits) {
  const struct {
    std::int32_t n;
    const wchar_t* text;
  } cases[] = {
      {0, L"0"},
      {7, L"7"},
      {-7, L"-7"},
      {1000, L"1000"},
      {std::numeric_limits<std::int32_t>::max(), L"2147483647"},
      {std::numeric_limits<std::int32_t>::min(), L"-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(decimal_text(c.n), c.text) << c.n;
}

TEST_F(PageAddress, MonthNumbersHaveNoLeadingZero) {
  EXPECT_EQ(month_page_path(2009, 1), L"month/2009.1.html");
  EXPECT_EQ(month_page_path(2009, 12), L"month/2009.12.html");
  EXPECT_EQ(month_url(run.settings, 2009, 1), L"http://d.example/month/2009.1.html");
}

TEST_F(PageAddress, CategoryAddressesUseRegistryNumbers) {
  // Numbers are given in the order of adding, from 0, so "c7" gets number 7. Going up to 1000
  // shows that four digits are not grouped.
  for (int i = 0; i <= 1000; ++i) run.categories.add(L"c" + decimal_text(i), 0);
  EXPECT_EQ(category_page_path(run.categories, L"c0"), L"category/category0.html");
  EXPECT_EQ(category_page_path(run.categories, L"c1000"), L"category/category1000.html");
  EXPECT_EQ(category_url(run, L"c7"), L"http://d.example/category/category7.html");
  // An unregistered name has no number to build an address from, so both functions throw.
  EXPECT_THROW(category_page_path(run.categories, L"unknown"), run_error);
  EXPECT_THROW(category_url(run, L"unknown"), run_error);
}

// No slash is put between the parts: "diary" and "month/" run together as "diarymonth/". A
// home_addr that means a folder has to end in one.
TEST_F(PageAddress, UrlsRunTogetherWithABaseWithoutFinalSlash) {
  run.settings.home_addr = L"http://d.example/diary";
  run.categories.add(L"a", 0);
  EXPECT_EQ(month_url(run.settings, 2008, 3), L"http://d.example/diarymonth/2008.3.html");
  EXPECT_EQ(category_url(run, L"a"), L"http://d.example/diarycategory/category0.html");
}

TEST_F(PageAddress, EntryUrlJoinsBaseAddressAndPagePathAsTheyAre) {
  entry e;
  e.entry_path = L"2008/b.html";
  EXPECT_EQ(entry_url(run.settings, e), L"http://d.example/2008/b.html");
  run.settings.home_addr = L"http://d.example";
  EXPECT_EQ(entry_url(run.settings, e), L"http://d.example2008/b.html");
  // With an empty base the URL is the bare address, which makes it a relative link.
  run.settings.home_addr.clear();
  EXPECT_EQ(entry_url(run.settings, e), L"2008/b.html");
}

TEST_F(PageAddress, PageUrlEscapesWhatCannotStandInAPath) {
  // An escaped character becomes one "%" group for each of its UTF-8 bytes: a space is "%20",
  // while U+0085 takes two bytes and gives "%C2%85". A raw file name byte is stored as 0xDC00 plus
  // its value, so 0xDCFF gives "%FF" alone.
  const struct {
    const wchar_t* address;
    const wchar_t* path;
  } cases[] = {
      {L"2008/b.html", L"2008/b.html"},
      {L"memo #2.html", L"memo%20%232.html"},
      {L"why?.html", L"why%3F.html"},
      {L"100%.html", L"100%25.html"},
      {L"a \"b\" <c>.html", L"a%20%22b%22%20%3Cc%3E.html"},
      {L"Q&A.html", L"Q%26A.html"},
      {L"tab\tline\nend\x7f.html", L"tab%09line%0Aend%7F.html"},
      {L"c1\u0085.html", L"c1%C2%85.html"},
      // Other characters stay: a browser sends them in UTF-8 by itself.
      {L"\u65c5\u301c\u4eac\u90fd/caf\u00e9 \U0001F600.html",
       L"\u65c5\u301c\u4eac\u90fd/caf\u00e9%20\U0001F600.html"},
      {L"a+b=c;d,e@f!g$h'i(j)k*l~m[n]o{p}q|r^s`t\\u.html",
       L"a+b=c;d,e@f!g$h'i(j)k*l~m[n]o{p}q|r^s`t\\u.html"},
      // The bytes of a file name that is not UTF-8, so the link names that very file.
      {L"\xdcff\xdc80.html", L"%FF%80.html"},
      {L"", L""},
  };
  run.settings.home_addr = L"http://d.example/";
  for (const auto& c : cases) {
    EXPECT_EQ(page_url(run.settings, c.address), L"http://d.example/" + std::wstring(c.path))
        << c.address;
  }
}

// home_addr is taken as already escaped; doing it again would turn "%20" into "%2520". The
// category's "#" never reaches the URL, because its address holds the number and not the name.
TEST_F(PageAddress, EveryUrlEscapesItsAddressButNotHomeAddr) {
  run.settings.home_addr = L"http://d.example/my%20diary/";
  entry e;
  e.entry_path = L"2008/memo #2.html";
  EXPECT_EQ(entry_url(run.settings, e), L"http://d.example/my%20diary/2008/memo%20%232.html");
  EXPECT_EQ(page_url(run.settings, L"feed?.rdf"), L"http://d.example/my%20diary/feed%3F.rdf");
  run.categories.add(L"a #1", 0);
  EXPECT_EQ(category_url(run, L"a #1"), L"http://d.example/my%20diary/category/category0.html");
}

TEST_F(PageAddress, OutputPathPutsOneSlashBetween) {
  EXPECT_EQ(output_path(L"/site/out", L"2008/a.html"), L"/site/out/2008/a.html");
  EXPECT_EQ(output_path(L"/site/out", L"index.html"), L"/site/out/index.html");
}

// Addresses are judged by their components, without resolving them: any ".." is refused wherever
// it stands, but "a..b" is an ordinary name. A leading, doubled or final slash leaves an empty
// component, as does the empty address. Backslashes separate too, so "..\\a.html" is refused like
// "../a.html".
TEST_F(PageAddress, OnlyRelativeAddressesWithPlainComponentsStayBelowTheOutputFolder) {
  const struct {
    const wchar_t* address;
    bool below;
  } cases[] = {
      {L"a.html", true},
      {L"2008/01/a.html", true},
      {L".hidden.html", true},
      {L"a..b/c.html", true},
      {L"/etc/a.html", false},
      {L"../a.html", false},
      {L"2008/../../a.html", false},
      {L"./a.html", false},
      {L"2008//a.html", false},
      {L"2008/", false},
      {L"..\\a.html", false},
      {L"2008\\..\\..\\a.html", false},
      {L"..", false},
      {L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(stays_below_output(c.address), c.below) << c.address;
}

}  // namespace
}  // namespace diarygen
