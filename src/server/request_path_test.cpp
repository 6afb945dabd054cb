/*
 * Tests the two steps from a request target to a file name one at a time. Decoding is expected to
 * let ".." and NUL through, because refusing them is the task of relative_request_path, tested
 * second.
 */
#include "server/request_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace diarygen {
namespace {

// "%252e" must become "%2e" and not ".", which shows that the result is not decoded again. The
// expected text with a NUL is built with its length, 8, since a plain literal would end at the
// NUL.
TEST(RequestPath, EscapesDecodedOnceQueryLeftOff) {
  const struct {
    std::string target;
    std::optional<std::string> path;
  } cases[] = {
      {"/diary/a.html", "/diary/a.html"},
      {"/diary/a%20b.html?x=1", "/diary/a b.html"},
      {"/diary/%E6%B8%AF.html", "/diary/\xE6\xB8\xAF.html"},
      {"/diary/%2e%2E/", "/diary/../"},
      {"/diary/%252e", "/diary/%2e"},
      {"/diary/a.html#top", "/diary/a.html"},
      // What the links of the pages escape: the page of "memo #2.txt" and the like.
      {"/diary/memo%20%232.html", "/diary/memo #2.html"},
      {"/diary/why%3F%25%26%22%3C%3E%09.html", "/diary/why?%&\"<>\t.html"},
      {"/diary/%FF.html", "/diary/\xFF.html"},
      {"/diary/%00", std::string("/diary/\0", 8)},
      {"/diary/%", std::nullopt},
      {"/diary/%2", std::nullopt},
      {"/diary/%zz", std::nullopt},
      {"http://example.org/diary/", std::nullopt},
      {"*", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded_request_path(c.target), c.path) << c.target;
}

// The long name gives a path of 1107 bytes with the mount, over the limit of 1024. "/diary"
// without its slash is refused here; the server redirects it before it asks.
TEST(RequestPath, OnlyPlainNamesBelowTheMount) {
  const struct {
    std::string path;
    std::optional<std::string> relative;
  } cases[] = {
      {"/diary/", "."},
      {"/diary/a.html", "a.html"},
      {"/diary/category/", "category/"},
      {"/diary/category/c1.html", "category/c1.html"},
      {"/other/a.html", std::nullopt},
      {"/diary", std::nullopt},
      {"/diary/../secret", std::nullopt},
      {"/diary/./a.html", std::nullopt},
      {"/diary/.hidden", std::nullopt},
      {"/diary/a/.git/config", std::nullopt},
      {"/diary//a.html", std::nullopt},
      {"/diary/a\\b", std::nullopt},
      {std::string("/diary/a\0b", 10), std::nullopt},
      {"/diary/" + std::string(1100, 'a'), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(relative_request_path(c.path, "/diary/"), c.relative) << c.path;
  }
}

}  // namespace
}  // namespace diarygen
