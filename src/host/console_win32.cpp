#include "host/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "text/codec.h"

namespace diarygen {

namespace {

// The console window a standard handle writes to or reads from; nullptr when it is a file, a
// pipe or NUL.
HANDLE console_of(DWORD standard) {
  const HANDLE h = ::GetStdHandle(standard);
  DWORD mode;
  return h != INVALID_HANDLE_VALUE && h != nullptr && ::GetConsoleMode(h, &mode) ? h : nullptr;
}

// Standard output and error in binary mode, so that the bytes written are the bytes a file or a
// pipe receives: the C library would make each line end CR LF.
bool binary_streams() {
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return true;
}

}  // namespace

bool console::input_is_terminal() { return console_of(STD_INPUT_HANDLE) != nullptr; }

bool console::locale_is_utf8() { return false; }

void console::write_shown(const std::wstring& shown) {
  const HANDLE window =
      console_of(stream_ == console_stream::error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (window == nullptr) {
    write_narrow(encode_cp932(shown));
    return;
  }
  // What the C library holds goes first, so that the lines keep their order.
  std::fflush(stdout);
  std::fflush(stderr);
  size_t done = 0;
  while (done < shown.size()) {
    DWORD written = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(shown.size() - done, 16384));
    if (!::WriteConsoleW(window, shown.data() + done, wanted, &written, nullptr) || written == 0) {
      return;
    }
    done += written;
  }
}

void console::write_shown_name(const std::wstring& shown) { write_shown(shown); }

void console::write_narrow(std::string_view bytes) {
  static const bool binary = binary_streams();
  (void)binary;
  if (stream_ == console_stream::error) std::fflush(stdout);
  std::fwrite(bytes.data(), 1, bytes.size(), stream_ == console_stream::error ? stderr : stdout);
}

void console::flush() { std::fflush(stream_ == console_stream::error ? stderr : stdout); }

}  // namespace diarygen
