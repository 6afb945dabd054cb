/*
 * Checks requested_range against headers with a known answer: for a Range value and a file size it
 * must say whether the whole file, a part or nothing can be sent, and where a part lies. A header
 * that is malformed, or that asks for several ranges, counts as a request for the whole file, not
 * as an error.
 */
#include "server/byte_range.h"

#include <gtest/gtest.h>

#include <string>

namespace diarygen {
namespace {

using kind = byte_range::kind;

// With a size of 100, "bytes=-10" means the last ten bytes, first 90 and length 10, and
// "bytes=90-1000" is cut at the end to the same part.
TEST(ByteRange, OneRangeOrTheWhole) {
  const struct {
    const char* header;
    std::uint64_t size;
    kind asked;
    std::uint64_t first, length;
  } cases[] = {
      {"", 100, kind::whole, 0, 0},
      {"bytes=0-9", 100, kind::part, 0, 10},
      {"bytes=90-", 100, kind::part, 90, 10},
      {"bytes=90-1000", 100, kind::part, 90, 10},
      {"bytes=99-99", 100, kind::part, 99, 1},
      {"bytes=-10", 100, kind::part, 90, 10},
      {"bytes=-1000", 100, kind::part, 0, 100},
      {"Bytes=1-1", 100, kind::part, 1, 1},
      {"bytes= 1 - 2 ", 100, kind::part, 1, 2},
      {"bytes=100-", 100, kind::unsatisfiable, 0, 0},
      {"bytes=-0", 100, kind::unsatisfiable, 0, 0},
      {"bytes=0-", 0, kind::unsatisfiable, 0, 0},
      {"bytes=-5", 0, kind::unsatisfiable, 0, 0},
      {"bytes=0-0,5-5", 100, kind::whole, 0, 0},
      {"bytes=5-1", 100, kind::whole, 0, 0},
      {"bytes=-", 100, kind::whole, 0, 0},
      {"bytes=a-b", 100, kind::whole, 0, 0},
      {"bytes=0x1-", 100, kind::whole, 0, 0},
      {"bytes=+1-", 100, kind::whole, 0, 0},
      {"bytes=99999999999999999999-", 100, kind::whole, 0, 0},
      {"items=0-1", 100, kind::whole, 0, 0},
      {"bytes 0-1", 100, kind::whole, 0, 0},
  };
  for (const auto& c : cases) {
    const byte_range range = requested_range(c.header, c.size);
    EXPECT_EQ(range.asked, c.asked) << c.header;
    EXPECT_EQ(range.first, c.first) << c.header;
    EXPECT_EQ(range.length, c.length) << c.header;
  }
}

// The header names 2000 one-byte ranges, 0-0 to 1999-1999, each inside the size of 1 << 20, so
// their number alone decides.
TEST(ByteRange, ThousandsOfRangesGiveTheWholeFile) {
  std::string header = "bytes=0-0";
  for (int i = 1; i < 2000; ++i) header += "," + std::to_string(i) + "-" + std::to_string(i);
  EXPECT_EQ(requested_range(header, 1 << 20).asked, kind::whole);
}

}  // namespace
}  // namespace diarygen
