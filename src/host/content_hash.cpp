#include "host/content_hash.h"

// Inline: the hash is compiled into the program, which then needs no xxhash library at run time.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstdint>
#include <memory>
#include <new>

namespace diarygen {

namespace {

void append_hex(std::uint64_t value, std::string& hex) {
  static const char kHexDigits[] = "0123456789abcdef";
  for (int shift = 60; shift >= 0; shift -= 4) hex += kHexDigits[(value >> shift) & 0xf];
}

}  // namespace

std::string content_hash(const std::vector<std::string_view>& pieces) {
  XXH128_hash_t hash;
  if (pieces.size() == 1) {
    hash = XXH3_128bits(pieces.front().data(), pieces.front().size());
  } else {
    const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(),
                                                                         &XXH3_freeState);
    // The library fails only when it cannot allocate its state.
    if (state == nullptr || XXH3_128bits_reset(state.get()) != XXH_OK) throw std::bad_alloc();
    for (const std::string_view piece : pieces) {
      if (XXH3_128bits_update(state.get(), piece.data(), piece.size()) != XXH_OK) {
        throw std::bad_alloc();
      }
    }
    hash = XXH3_128bits_digest(state.get());
  }
  std::string hex;
  hex.reserve(32);
  append_hex(hash.high64, hex);
  append_hex(hash.low64, hex);
  return hex;
}

}  // namespace diarygen
