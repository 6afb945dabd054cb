// The Windows host on what only Windows has: drive and share roots, names longer than the
// ordinary form reaches, names that differ in case alone, both separators.
#include <gtest/gtest.h>

#include <string>

#include "host/file_read.h"
#include "host/file_replace.h"
#include "host/file_system.h"
#include "temp_dir.h"

namespace diarygen {
namespace {

using testing::temp_dir;

TEST(Win32Roots, DrivesSharesAndTheCurrentDrive) {
  const struct {
    const wchar_t* path;
    size_t root;
  } cases[] = {
      {L"C:/", 3},     {L"c:/diary/src", 3}, {L"/diary", 1},          {L"C:", 0},
      {L"C:diary", 0}, {L"diary/src", 0},    {L"//server/share", 14}, {L"//server/share/diary", 15},
      {L"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "path " << c.path);
    EXPECT_EQ(host::root_length(c.path), c.root);
  }
}

// Reads back what was written to name, after writing it again (over the file in place).
void expect_written_and_replaced(const std::wstring& name) {
  ASSERT_TRUE(replace_file(name, std::string("first"), false).ok());
  file_bytes bytes;
  ASSERT_TRUE(read_file_bytes(name, bytes).ok());
  EXPECT_EQ(bytes, "first");
  ASSERT_TRUE(replace_file(name, std::string("second, longer"), false).ok());
  ASSERT_TRUE(replace_file(name, std::string("third"), true).ok());
  ASSERT_TRUE(read_file_bytes(name, bytes).ok());
  EXPECT_EQ(bytes, "third");
  host::entry_kind kind;
  ASSERT_TRUE(host::kind_of(name, kind).ok());
  EXPECT_EQ(kind, host::entry_kind::file);
}

TEST(Win32Names, LongerThanTheOrdinaryFormAreWrittenAndRead) {
  temp_dir dir;
  std::wstring folder = dir.wpath();
  // Folders of 60 characters until the name is past 300.
  while (folder.size() < 300) {
    folder += L"/" + std::wstring(60, L'f');
    bool made = false;
    ASSERT_TRUE(host::create_folder(folder, made).ok());
    EXPECT_TRUE(made);
  }
  expect_written_and_replaced(folder + L"/page.html");
  std::vector<host::listed_name> entries;
  ASSERT_TRUE(host::folder_entries(folder, entries).ok());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, L"page.html");
}

TEST(Win32Names, NamesThatDifferInCaseAloneAreOneFile) {
  temp_dir dir;
  ASSERT_TRUE(replace_file(dir.wfile("Page.HTML"), std::string("one"), false).ok());
  file_bytes bytes;
  ASSERT_TRUE(read_file_bytes(dir.wfile("page.html"), bytes).ok());
  EXPECT_EQ(bytes, "one");
  const status again = create_new_file(dir.wfile("PAGE.html"), "two");
  EXPECT_TRUE(again.already_exists()) << again.reason();
}

TEST(Win32Names, BothSeparatorsAndAFileInAFoldersPlace) {
  temp_dir dir;
  std::wstring backslashed = dir.wfile("a.txt");
  for (wchar_t& c : backslashed) {
    if (c == L'/') c = L'\\';
  }
  expect_written_and_replaced(backslashed);
  const status under_file = replace_file(dir.wfile("a.txt/b.html"), std::string("x"), false);
  EXPECT_FALSE(under_file.ok());
  EXPECT_TRUE(under_file.missing()) << under_file.reason();
}

}  // namespace
}  // namespace diarygen
