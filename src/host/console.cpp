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

namespace {

// A control character (but the line end and the tab) as the text "\x1b": one from an entry or a
// file name must not reach the terminal, which would act on it (colours, the window title).
bool is_shown_escaped(wchar_t c) {
  return (c < 0x20 && c != L'\n' && c != L'\t') || (c >= 0x7f && c <= 0x9f);
}

std::wstring with_controls_escaped(std::wstring_view text) {
  std::wstring shown;
  shown.reserve(text.size());
  for (const wchar_t c : text) {
    if (!is_shown_escaped(c)) {
      shown += c;
      continue;
    }
    static const wchar_t kHex[] = L"0123456789abcdef";
    shown += L"\\x";
    shown += kHex[(c >> 4) & 0xf];
    shown += kHex[c & 0xf];
  }
  return shown;
}

}  // namespace

std::string console::encoded(std::wstring_view text) const {
  const std::wstring shown = with_controls_escaped(text);
  return utf8_ ? to_file_name(shown) : encode_cp932(shown);
}

void console::write(std::wstring_view text) { write_narrow(encoded(text)); }

void console::write_file_name(std::wstring_view name) {
  write_narrow(to_file_name(with_controls_escaped(name)));
}

void console::write_narrow(std::string_view bytes) {
  if (stream_ == console_stream::error) std::fflush(stdout);
  std::fwrite(bytes.data(), 1, bytes.size(), stream_ == console_stream::error ? stderr : stdout);
}

void console::flush() { std::fflush(stream_ == console_stream::error ? stderr : stdout); }

void console::wait_after_message() {
  write_narrow("\n");
  if (waits_) wait_for_line();
}

void console::wait_before_exit() {
  if (waits_) wait_for_line();
}

void console::wait_for_line() {
  // Whoever sits at the terminal is told why nothing goes on; their Enter ends the line.
  write_narrow("press Enter to go on");
  std::fflush(stdout);
  int c;
  do {
    c = std::getchar();
  } while (c != EOF && c != '\n');
  if (c == EOF) write_narrow("\n");
}

}  // namespace diarygen
