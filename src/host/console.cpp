#include "host/console.h"

#include <unistd.h>

#include <cstdio>

#include "text/codec.h"

namespace diarygen {

bool console::input_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }

void console::write(std::wstring_view text) { write_narrow(encode_cp932(text)); }

void console::write_narrow(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void console::flush() { std::fflush(stdout); }

void console::wait_after_message() {
  if (waits_) {
    wait_for_line();
  } else {
    write_narrow("\n");
  }
}

void console::wait_before_exit() {
  if (waits_) wait_for_line();
}

void console::wait_for_line() {
  std::fflush(stdout);
  int c;
  do {
    c = std::getchar();
  } while (c != EOF && c != '\n');
}

}  // namespace diarygen
