/*
 * Checks the markup of one item and how many items the list takes for a given n. Expected texts
 * are spelled out by a helper rather than made with new_item, so a mistake there cannot hide in
 * the comparison.
 */
#include "site/new_entries.h"

#include <gtest/gtest.h>

#include <limits>

#include "site_test_support.h"

namespace diarygen {
namespace {

using testing::local_seconds;
using testing::make_entry;
using testing::site_test;

class NewEntries : public site_test {
 protected:
  // Two entries share a day, so only their list order tells them apart. The third is from the year
  // before, and its date still shows just month and day.
  const std::vector<entry> entries = {
      make_entry(L"c.html", L"C", local_seconds(2009, 3, 5)),
      make_entry(L"b.html", L"B", local_seconds(2009, 3, 5)),
      make_entry(L"a.html", L"A", local_seconds(2008, 12, 31)),
  };
};

std::wstring item(const std::wstring& path, const std::wstring& name, const std::wstring& date) {
  return L"<li class=\"new\"><a href=\"http://d.example/" + path + L"\">" + name + L"</a> (" +
         date + L")</li>";
}

TEST_F(NewEntries, ItemShowsLinkAndMonthAndDay) {
  EXPECT_EQ(new_item(run.settings, entries[0]), item(L"c.html", L"C", L"03/05"));
}

TEST_F(NewEntries, ListTakesTheNewestEntriesInListOrder) {
  const std::wstring all = item(L"c.html", L"C", L"03/05") + item(L"b.html", L"B", L"03/05") +
                           item(L"a.html", L"A", L"12/31");
  // The limits around a list of three: none, fewer, exactly all, one too many, and the largest n,
  // which must end with the list.
  const struct {
    std::uint32_t n;
    std::wstring list;
  } cases[] = {
      {0, L""},
      {1, item(L"c.html", L"C", L"03/05")},
      {2, item(L"c.html", L"C", L"03/05") + item(L"b.html", L"B", L"03/05")},
      {3, all},
      {4, all},
      {std::numeric_limits<std::uint32_t>::max(), all},
  };
  for (const auto& c : cases)
    EXPECT_EQ(new_entries_list(run.settings, entries, c.n), c.list) << c.n;
  EXPECT_EQ(new_entries_list(run.settings, {}, 5), L"");
}

}  // namespace
}  // namespace diarygen
