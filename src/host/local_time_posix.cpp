#include "host/local_time.h"

#include <cerrno>
#include <optional>

#include "text/plain_paths.h"

namespace diarygen {

std::int64_t current_time() { return static_cast<std::int64_t>(std::time(nullptr)); }

bool to_local_fields(std::int64_t seconds, std::tm& fields) {
  const auto t = static_cast<std::time_t>(seconds);
  return localtime_r(&t, &fields) != nullptr;
}

bool to_local_fields(std::int64_t seconds, std::tm& fields, long& utc_offset) {
  if (!to_local_fields(seconds, fields)) return false;
  utc_offset = fields.tm_gmtoff;
  return true;
}

bool from_local_fields(std::tm fields, std::int64_t& seconds) {
  fields.tm_isdst = -1;
  errno = 0;
  const std::time_t t = std::mktime(&fields);
  // -1 is also the valid moment one second before the epoch; only errno distinguishes them.
  if (t == static_cast<std::time_t>(-1) && errno != 0) return false;
  seconds = static_cast<std::int64_t>(t);
  return true;
}

namespace {

// The moment whose local fields are the given ones, when it is the only one. It is searched with
// localtime_r itself, so a zone that counts leap seconds is followed as mktime follows it; the
// offset from UTC is the same a day and a half on either side, in which any other moment with
// those fields would lie. Nothing otherwise (a time skipped or repeated by a change of offset, a
// second field out of its range, which mktime counts in real seconds, a moment the library
// cannot convert), which mktime is left to decide.
std::optional<std::int64_t> only_moment_of(const std::tm& fields) {
  constexpr std::int64_t kAround = 36 * 3600;
  constexpr int kTries = 4;
  if (fields.tm_sec < 0 || fields.tm_sec > 59) return std::nullopt;
  const std::int64_t wanted = calendar_seconds(fields);
  std::tm found;
  if (!to_local_fields(wanted, found)) return std::nullopt;
  std::int64_t moment = wanted - found.tm_gmtoff;
  for (int attempt = 0;; ++attempt) {
    if (attempt == kTries || !to_local_fields(moment, found)) return std::nullopt;
    const std::int64_t off_by = wanted - calendar_seconds(found);
    if (off_by == 0 && found.tm_sec != 60) break;
    moment += off_by;
  }
  const long offset = found.tm_gmtoff;
  for (const std::int64_t other : {moment - kAround, moment + kAround}) {
    if (!to_local_fields(other, found) || found.tm_gmtoff != offset) return std::nullopt;
  }
  return moment;
}

}  // namespace

bool local_time_reader::seconds_of(const std::tm& fields, std::int64_t& seconds) {
  if constexpr (kPlainPaths) return from_local_fields(fields, seconds);
  if (const std::optional<std::int64_t> moment = only_moment_of(fields)) {
    last_found_ = fields;
    found_without_mktime_ = true;
    seconds = *moment;
    return true;
  }
  if (found_without_mktime_) {
    std::int64_t ignored = 0;
    from_local_fields(last_found_, ignored);
    found_without_mktime_ = false;
  }
  return from_local_fields(fields, seconds);
}

}  // namespace diarygen
