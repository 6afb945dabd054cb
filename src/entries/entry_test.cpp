#include "entries/entry.h"

#include <gtest/gtest.h>

#include "config/site_settings.h"

namespace diarygen {
namespace {

TEST(AddCategory, KeepsOneOfEqualNamesInOrder) {
  entry e;
  EXPECT_TRUE(add_category(e, L"travel"));
  EXPECT_FALSE(add_category(e, L"travel"));
  EXPECT_TRUE(add_category(e, L"Travel"));
  EXPECT_TRUE(add_category(e, L"travel "));
  EXPECT_TRUE(add_category(e, L""));
  EXPECT_FALSE(add_category(e, L""));
  EXPECT_EQ(e.entry_category, (std::vector<std::wstring>{L"travel", L"Travel", L"travel ", L""}));
}

TEST(EntryUrl, JoinsBaseAddressAndPagePathAsTheyAre) {
  entry e;
  e.entry_path = L"2008/b.html";
  home_addr() = L"http://d.example/";
  EXPECT_EQ(entry_url(e), L"http://d.example/2008/b.html");
  home_addr() = L"http://d.example";
  EXPECT_EQ(entry_url(e), L"http://d.example2008/b.html");
  home_addr().clear();
  EXPECT_EQ(entry_url(e), L"2008/b.html");
}

TEST(DisplayTitle, FallsBackToTheName) {
  entry e;
  EXPECT_EQ(display_title(e), L"");
  e.entry_name = L"name";
  EXPECT_EQ(display_title(e), L"name");
  e.title = L"title";
  EXPECT_EQ(display_title(e), L"title");
}

}  // namespace
}  // namespace diarygen
