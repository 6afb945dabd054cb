// A strong hash of a file's bytes, so that a run can tell that the page it would write is the one
// it wrote before without reading the old file: XXH3's 128 bits (xxhash), which no accidental
// change gives twice and which costs a small part of what reading the file would.
#ifndef DIARYGEN_HOST_CONTENT_HASH_H_
#define DIARYGEN_HOST_CONTENT_HASH_H_

#include <string>
#include <string_view>
#include <vector>

namespace diarygen {

// The XXH3 128-bit hash of the pieces' bytes one after another, as 32 lower-case hex digits.
std::string content_hash(const std::vector<std::string_view>& pieces);

}  // namespace diarygen

#endif  // DIARYGEN_HOST_CONTENT_HASH_H_
