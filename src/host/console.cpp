#include "host/console.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "text/codec.h"
#include "text/file_name.h"

namespace diarygen {

bool console::input_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }

bool console::locale_is_utf8() {
  // A locale object of its own: setlocale would change the program's, and with it the time
  // formatting of the pages.
  const locale_t environment = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (environment == static_cast<locale_t>(nullptr)) return false;
  const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, environment), "UTF-8") == 0;
  ::freelocale(environment);
  return utf8;
}

void console::write(std::wstring_view text) {
  write_narrow(utf8_ ? to_file_name(std::wstring(text)) : encode_cp932(text));
}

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
