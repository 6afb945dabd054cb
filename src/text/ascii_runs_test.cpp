/*
 * Holds the dispatching prefix functions, and the SSE2 forms where they exist, to the answers of
 * the plain loops. for_random_texts makes random codes and hands them to a lambda with an offset
 * and a length; the lambda turns them into bytes or wide characters, cuts out that window and
 * tries it with each pair in kStopCases. The seeds are fixed, so a failure comes back the same.
 */
#include "text/ascii_runs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace diarygen {
namespace {

const ascii_stops kStopCases[] = {kNoStops, {'\n', kNoStop}, {'\0', '\n'}, {'\0', '\r'}};

// Texts of every length up to a few blocks, at every offset from an allocation, mostly ASCII
// with the stop bytes and the bytes above ASCII among them.
template <typename Check>
void for_random_texts(unsigned seed, const std::vector<std::uint32_t>& others, Check check) {
  std::mt19937 random(seed);
  for (int round = 0; round < 300; ++round) {
    for (size_t length = 0; length <= 40; ++length) {
      // Sixteen codes more than length keep the window whole at the last offset: length 3 at
      // offset 15 ends at 18 of 19.
      std::vector<std::uint32_t> codes(length + 16);
      for (std::uint32_t& code : codes) {
        code = random() % 6 != 0 ? 0x20 + random() % 0x60 : others[random() % others.size()];
      }
      for (size_t offset = 0; offset < 16; ++offset) check(codes, offset, length);
    }
  }
}

TEST(AsciiRuns, BytesAgreeWithThePlainForm) {
  for_random_texts(16, {0x00, 0x0a, 0x0d, 0x7f, 0x80, 0x81, 0xff},
                   [](const std::vector<std::uint32_t>& codes, size_t offset, size_t length) {
                     const std::string bytes(codes.begin(), codes.end());
                     const std::string_view text = std::string_view(bytes).substr(offset, length);
                     for (const ascii_stops stops : kStopCases) {
                       const size_t plain = ascii_prefix_plain(text, stops);
                       // A failed ASSERT leaves only this lambda; for_random_texts goes on with
                       // the next window.
                       ASSERT_EQ(ascii_prefix(text, stops), plain) << text;
#if defined(__SSE2__)
                       // Called by name, since ascii_prefix takes the plain form when kPlainPaths
                       // is set.
                       ASSERT_EQ(ascii_prefix_sse2(text, stops), plain) << text;
#endif
                     }
                   });
}

TEST(AsciiRuns, WideCharactersAgreeWithThePlainForm) {
  // With 32-bit wide characters, 0x8000000a and 0xffffffff saturate to a zero byte when packed, so
  // only the mask made before packing tells them from NUL.
  for_random_texts(
      32, {0x00, 0x0a, 0x0d, 0x7f, 0x80, 0x10a, 0x0a0a, 0x3042, 0x8000000a, 0xffffffff},
      [](const std::vector<std::uint32_t>& codes, size_t offset, size_t length) {
        const std::wstring wide(codes.begin(), codes.end());
        const std::wstring_view text = std::wstring_view(wide).substr(offset, length);
        for (const ascii_stops stops : kStopCases) {
          // The filler shows writes past the run: after a run of 5 in a length of 12, seven
          // question marks must remain.
          std::string plain_bytes(length, '?');
          const size_t plain = ascii_wide_prefix_plain(text, stops, plain_bytes.data());
          ASSERT_EQ(ascii_wide_prefix(text, stops, nullptr), plain);
          std::string bytes(length, '?');
          ASSERT_EQ(ascii_wide_prefix(text, stops, bytes.data()), plain);
          ASSERT_EQ(bytes, plain_bytes);
#if defined(__SSE2__)
          bytes.assign(length, '?');
          ASSERT_EQ(ascii_wide_prefix_sse2(text, stops, bytes.data()), plain);
          ASSERT_EQ(bytes, plain_bytes);
          ASSERT_EQ(ascii_wide_prefix_sse2(text, stops, nullptr), plain);
#endif
        }
      });
}

}  // namespace
}  // namespace diarygen
