/*
 * Builds real files, links and a FIFO in a temporary folder and opens them through
 * open_file_below. One test covers which names are served or refused, the other reading in parts
 * and noticing a later write.
 */
#include "host/served_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "temp_dir.h"

namespace diarygen::host {
namespace {

using testing::temp_dir;
using testing::write_bytes;

// A failed read gives an empty string, which then differs from the expected text.
std::string read_whole(const served_file& file) {
  std::string bytes(file.size(), '\0');
  const std::optional<std::size_t> got = file.read_at(0, bytes.data(), bytes.size());
  bytes.resize(got.value_or(0));
  return bytes;
}

TEST(ServedFile, OnlyRegularFilesBelowTheRoot) {
  temp_dir dir;
  write_bytes(dir.file("out/a.html"), "page");
  write_bytes(dir.file("out/category/index.html"), "folder's index");
  write_bytes(dir.file("secret.txt"), "secret");
  std::filesystem::create_directory(dir.file("out/empty"));
  // The two links differ only in where they lead: this one leaves the root and is refused, the
  // next stays inside and is served.
  std::filesystem::create_symlink(dir.file("secret.txt"), dir.file("out/outside.txt"));
  std::filesystem::create_symlink(dir.file("out/a.html"), dir.file("out/inside.html"));
  std::filesystem::create_symlink("/dev/zero", dir.file("out/zero"));
  ASSERT_EQ(::mkfifo(dir.file("out/fifo.html").c_str(), 0600), 0);
  // Opening the FIFO to read without O_NONBLOCK would wait for a writer that never comes.
  const struct {
    const char* relative;
    const char* bytes;  // nullptr: refused
  } cases[] = {
      {"a.html", "page"},
      {"inside.html", "page"},
      {"category", "folder's index"},
      {"category/", "folder's index"},
      {".", nullptr},
      {"empty", nullptr},
      {"outside.txt", nullptr},
      {"zero", nullptr},
      {"fifo.html", nullptr},
      {"missing.html", nullptr},
  };
  // "." is the root itself, refused here like "empty" because neither folder has an index.html.
  for (const auto& c : cases) {
    const std::optional<served_file> file = open_file_below(dir.wfile("out"), c.relative);
    if (!c.bytes) {
      EXPECT_FALSE(file) << c.relative;
      continue;
    }
    ASSERT_TRUE(file) << c.relative;
    EXPECT_EQ(read_whole(*file), c.bytes) << c.relative;
    EXPECT_TRUE(file->unchanged()) << c.relative;
  }
}

TEST(ServedFile, ReadsPartsAndTellsOfAWriteSinceItWasOpened) {
  temp_dir dir;
  write_bytes(dir.file("out/a.bin"), "0123456789");
  std::optional<served_file> file = open_file_below(dir.wfile("out"), "a.bin");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), 10u);
  char part[4];
  // Four bytes are asked for at offset 8 of 10, so only two are left to read.
  EXPECT_EQ(file->read_at(8, part, sizeof part), 2u);
  EXPECT_EQ(std::string(part, 2), "89");
  EXPECT_EQ(file->read_at(10, part, sizeof part), 0u);
  // Written over in place, with the same length, as a build writes a page.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Opened without O_TRUNC and overwritten with ten bytes, so the size stays 10 and only the times
  // can give the write away. The pause before it lets the file system's clock move on.
  const int fd = ::open(dir.file("out/a.bin").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "abcdefghij", 10, 0), 10);
  ::close(fd);
  EXPECT_FALSE(file->unchanged());
  // The status from the opening must move along with the descriptor, or the moved object would
  // take the file for unchanged.
  served_file moved = std::move(*file);
  EXPECT_FALSE(moved.unchanged());
  // The file was overwritten in place, so the descriptor opened earlier reads the new bytes.
  EXPECT_EQ(read_whole(moved), "abcdefghij");
}

}  // namespace
}  // namespace diarygen::host
