/*
 * Turns a Range header into one part of a file, the whole file, or a range that cannot be met. The
 * header is split at its first dash; an empty left side means a count from the end. Whatever does
 * not parse falls back to the whole file, and parts are clipped to the file's size.
 */
#include "server/byte_range.h"

#include <cctype>
#include <optional>
#include <string>

namespace diarygen {

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A count of decimal digits alone, within 64 bits.
std::optional<std::uint64_t> count_of(std::string_view digits) {
  // Nineteen digits stay below 2^64, so the sum cannot overflow.
  if (digits.empty() || digits.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

bool starts_with_unit(std::string_view text) {
  const std::string_view unit = "bytes=";
  if (text.size() < unit.size()) return false;
  for (std::size_t i = 0; i < unit.size(); ++i) {
    // The unit is matched in either case, so its constant must stay lower case.
    if (std::tolower(static_cast<unsigned char>(text[i])) != unit[i]) return false;
  }
  return true;
}

}  // namespace

byte_range requested_range(std::string_view header, std::uint64_t size) {
  const byte_range whole;
  header = trimmed(header);
  if (!starts_with_unit(header)) return whole;
  const std::string_view ranges = trimmed(header.substr(6));
  const std::size_t dash = ranges.find('-');
  if (ranges.find(',') != std::string_view::npos || dash == std::string_view::npos) return whole;
  const std::string_view first_text = trimmed(ranges.substr(0, dash));
  const std::string_view last_text = trimmed(ranges.substr(dash + 1));
  byte_range range;
  range.asked = byte_range::kind::part;
  if (first_text.empty()) {  // the last N bytes
    const std::optional<std::uint64_t> suffix = count_of(last_text);
    if (!suffix) return whole;
    if (*suffix == 0 || size == 0) return {byte_range::kind::unsatisfiable, 0, 0};
    // Of 100 bytes, "-30" gives 30 from offset 70, and "-500" gives all 100 from 0.
    range.length = *suffix < size ? *suffix : size;
    range.first = size - range.length;
    return range;
  }
  const std::optional<std::uint64_t> first = count_of(first_text);
  // An open end becomes the largest value and is clipped below.
  const std::optional<std::uint64_t> last =
      last_text.empty() ? std::optional<std::uint64_t>(UINT64_MAX) : count_of(last_text);
  if (!first || !last || *last < *first) return whole;
  // This also rules out size 0, so size - 1 cannot wrap.
  if (*first >= size) return {byte_range::kind::unsatisfiable, 0, 0};
  range.first = *first;
  // Both ends are inclusive: "90-200" of 100 bytes gives 99 - 90 + 1 = 10.
  range.length = (*last < size - 1 ? *last : size - 1) - *first + 1;
  return range;
}

}  // namespace diarygen
