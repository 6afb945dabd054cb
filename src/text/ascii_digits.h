// Digits as formats, references and patterns write them: ASCII only, whatever the locale.
#ifndef DIARYGEN_TEXT_ASCII_DIGITS_H_
#define DIARYGEN_TEXT_ASCII_DIGITS_H_

namespace diarygen {

// The value of c as a digit in radix (at most 16, letters in either case); -1 when it is none.
inline int ascii_digit_value(wchar_t c, int radix) {
  int digit = -1;
  if (c >= L'0' && c <= L'9') {
    digit = c - L'0';
  } else if (c >= L'a' && c <= L'f') {
    digit = c - L'a' + 10;
  } else if (c >= L'A' && c <= L'F') {
    digit = c - L'A' + 10;
  }
  return digit < radix ? digit : -1;
}

}  // namespace diarygen

#endif  // DIARYGEN_TEXT_ASCII_DIGITS_H_
