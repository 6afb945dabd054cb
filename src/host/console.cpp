#include "host/console.h"

#include <cstdio>

#include "text/codec.h"

namespace diarygen {

void console_write(std::wstring_view text) { console_write_narrow(encode_cp932(text)); }

void console_write_narrow(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void console_wait_for_line() {
  std::fflush(stdout);
  int c;
  do {
    c = std::getchar();
  } while (c != EOF && c != '\n');
}

}  // namespace diarygen
