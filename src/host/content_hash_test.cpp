#include "host/content_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace diarygen {
namespace {

// The hash is of the bytes, however they are cut into pieces; any byte changed changes it.
TEST(ContentHash, IsOfTheBytesWhateverThePieces) {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 7 % 256);
  const std::string whole = content_hash({bytes});
  ASSERT_EQ(whole.size(), 32u);
  EXPECT_EQ(whole.find_first_not_of("0123456789abcdef"), std::string::npos);
  const std::string_view view(bytes);
  for (const size_t cut : {0ul, 1ul, 239ul, 240ul, 1024ul, 2999ul, 3000ul}) {
    EXPECT_EQ(content_hash({view.substr(0, cut), std::string_view(), view.substr(cut)}), whole)
        << cut;
  }
  std::string changed = bytes;
  changed[1500] ^= 1;
  EXPECT_NE(content_hash({changed}), whole);
  EXPECT_NE(content_hash({view.substr(1)}), whole);
  EXPECT_EQ(content_hash({}), content_hash({std::string_view()}));
}

}  // namespace
}  // namespace diarygen
