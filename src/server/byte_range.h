// The part of a file a Range header asks for. The server sends one range or the whole file:
// several ranges in one request would be answered with the whole file, which a client must
// accept, rather than a multipart body as large as the ranges listed.
#ifndef DIARYGEN_SERVER_BYTE_RANGE_H_
#define DIARYGEN_SERVER_BYTE_RANGE_H_

#include <cstdint>
#include <string_view>

namespace diarygen {

struct byte_range {
  enum class kind { whole, part, unsatisfiable };
  kind asked = kind::whole;
  std::uint64_t first = 0;   // of part
  std::uint64_t length = 0;  // of part
};

// What header (the Range value, empty when there is none) asks of a file of size bytes: one
// part ("bytes=A-B", "bytes=A-", "bytes=-N"), a part that begins past the end (416), or the
// whole file for everything else (no header, several ranges, another unit, a form not read).
byte_range requested_range(std::string_view header, std::uint64_t size);

}  // namespace diarygen

#endif  // DIARYGEN_SERVER_BYTE_RANGE_H_
