/*
 * Encodes the console's text for a POSIX stream and hands it to stdio. Both write_shown and
 * write_shown_name end in write_narrow, the one place here that writes bytes; the encoding
 * write_shown picks was settled when the console was constructed.
 */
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
  // A locale name the system does not know, such as a misspelt LANG, counts as not UTF-8.
  if (environment == static_cast<locale_t>(nullptr)) return false;
  // Compared before the locale object is freed, as the string belongs to it.
  const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, environment), "UTF-8") == 0;
  ::freelocale(environment);
  return utf8;
}

void console::write_shown(const std::wstring& shown) {
  write_narrow(utf8_ ? to_file_name(shown) : encode_cp932(shown));
}

void console::write_shown_name(const std::wstring& shown) { write_narrow(to_file_name(shown)); }

void console::write_narrow(std::string_view bytes) {
  if (stream_ == console_stream::error) std::fflush(stdout);
  std::fwrite(bytes.data(), 1, bytes.size(), stream_ == console_stream::error ? stderr : stdout);
}

void console::flush() { std::fflush(stream_ == console_stream::error ? stderr : stdout); }

}  // namespace diarygen
