// The wide-character white-space test of the tag format.
#ifndef DIARYGEN_CONFIG_WHITE_SPACE_H_
#define DIARYGEN_CONFIG_WHITE_SPACE_H_

namespace diarygen {

// The space class of Unicode as the C library classifies it: TAB to CR, the space, and the
// Unicode spaces other than the no-break ones (U+1680, U+2000-U+2006, U+2008-U+200A, U+2028,
// U+2029, U+205F and the ideographic space U+3000). It does not depend on the process locale.
inline bool is_white_space(wchar_t c) {
  const auto u = static_cast<unsigned long>(c);
  return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x1680 || (u >= 0x2000 && u <= 0x2006) ||
         (u >= 0x2008 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x205F || u == 0x3000;
}

}  // namespace diarygen

#endif  // DIARYGEN_CONFIG_WHITE_SPACE_H_
