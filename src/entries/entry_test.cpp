/*
 * Tests that add_category refuses a name the entry already holds, and which text display_title
 * gives as an entry's name and title are filled in.
 */
#include "entries/entry.h"

#include <gtest/gtest.h>

namespace diarygen {
namespace {

TEST(AddCategory, KeepsOneOfEqualNamesInOrder) {
  entry e;
  EXPECT_TRUE(add_category(e, L"travel"));
  EXPECT_FALSE(add_category(e, L"travel"));
  EXPECT_TRUE(add_category(e, L"Travel"));
  // A difference in case or a trailing blank makes another name.
  EXPECT_TRUE(add_category(e, L"travel "));
  EXPECT_TRUE(add_category(e, L""));
  EXPECT_FALSE(add_category(e, L""));
  EXPECT_EQ(e.entry_category, (std::vector<std::wstring>{L"travel", L"Travel", L"travel ", L""}));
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
