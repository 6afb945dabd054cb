// The console: standard output, in code page 932, and one-line waits on standard input.
#ifndef DIARYGEN_HOST_CONSOLE_H_
#define DIARYGEN_HOST_CONSOLE_H_

#include <string_view>

namespace diarygen {

// Wide console output: the text encoded in code page 932. Both outputs share standard output,
// so their lines appear in the order they were written.
void console_write(std::wstring_view text);

// Narrow console output: the bytes as they are.
void console_write_narrow(std::string_view text);

// Waits for one line of standard input and ignores it. At the end of input it returns at once.
void console_wait_for_line();

}  // namespace diarygen

#endif  // DIARYGEN_HOST_CONSOLE_H_
