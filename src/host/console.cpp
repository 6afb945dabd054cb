#include "host/console.h"

#include <cstdio>
#include <string>

namespace diarygen {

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

void console::write(std::wstring_view text) { write_shown(with_controls_escaped(text)); }

void console::write_file_name(std::wstring_view name) {
  write_shown_name(with_controls_escaped(name));
}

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
