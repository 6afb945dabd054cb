/*
 * Checks the eight-at-a-time tests against plain loops over the same random values. Each round
 * fills a block, works out the answer one element at a time and compares; the seeds are fixed, so
 * the round number printed on a failure finds the same block again.
 */
#include "text/byte_words.h"

#include <gtest/gtest.h>

#include <random>

namespace diarygen {
namespace {

// Against a byte-by-byte look at random words, biased to the bytes the coders look for.
TEST(ByteWords, AgreeWithLookingAtEachByte) {
  const unsigned char kBytes[] = {0x00, 0x0a, 0x0d, 0x41, 0x7f, 0x80, 0x81, 0xff};
  std::mt19937 random(64);
  for (int round = 0; round < 100000; ++round) {
    unsigned char bytes[8];
    for (unsigned char& b : bytes) {
      // A byte falls below 0x80 with chance 9/16, so about one word in a hundred is all ASCII.
      b = random() % 2 ? kBytes[random() % 8] : static_cast<unsigned char>(random());
    }
    const std::uint64_t word = load_word(bytes);
    bool ascii = true;
    for (const unsigned char b : bytes) ascii = ascii && b < 0x80;
    ASSERT_EQ(all_ascii(word), ascii) << round;
    for (const unsigned char wanted : kBytes) {
      bool found = false;
      for (const unsigned char b : bytes) found = found || b == wanted;
      // A match can also flag the byte above it: for 0x80 with 0x81 above, the XOR leaves 0x00 and
      // 0x01, and the borrow marks both. The answer holds, since a borrow starts only at a match.
      ASSERT_EQ(has_byte(word, wanted), found) << round << " " << int{wanted};
    }
  }
}

TEST(ByteWords, WideBlocksAgreeWithLookingAtEachCharacter) {
  const wchar_t kChars[] = {L'\0',
                            L'\n',
                            L'A',
                            0x7f,
                            0x80,
                            0x3042,
                            0x10A,
                            0x0A0A,
                            static_cast<wchar_t>(0x8000000Au),
                            static_cast<wchar_t>(-1)};
  std::mt19937 random(32);
  for (int round = 0; round < 100000; ++round) {
    wchar_t chars[8];
    for (wchar_t& c : chars) {
      c = random() % 2 ? kChars[random() % 10] : static_cast<wchar_t>(random() % 0x200);
    }
    bool ascii = true;
    // Where wchar_t is signed, 0x8000000A is negative and would pass c < 0x80 alone.
    for (const wchar_t c : chars) ascii = ascii && c >= 0 && c < 0x80;
    std::uint64_t bytes = 0;
    ASSERT_EQ(ascii_wide_bytes(chars, bytes), ascii) << round;
    if (!ascii) continue;
    unsigned char expected[8];
    for (int k = 0; k < 8; ++k) expected[k] = static_cast<unsigned char>(chars[k]);
    // Going through load_word puts the first character at the lowest address in either byte order.
    ASSERT_EQ(bytes, load_word(expected)) << round;
  }
}

}  // namespace
}  // namespace diarygen
