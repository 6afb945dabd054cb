// The console: the run's messages on standard output (or standard error), and the waits for the
// user's Enter on standard input. On POSIX systems they are in UTF-8 when the locale's character
// set is UTF-8 and in code page 932 otherwise; on Windows a console window is written wide
// characters, so that Japanese shows whatever its code page, and a file or pipe code page 932.
#ifndef DIARYGEN_HOST_CONSOLE_H_
#define DIARYGEN_HOST_CONSOLE_H_

#include <string>
#include <string_view>

namespace diarygen {

// Where a console writes: standard output, or standard error for what goes wrong in a command
// whose standard output is a result that a script reads (the file name diarygen new prints).
enum class console_stream { output, error };

class console {
 public:
  // waits: the run waits for the user's Enter where its messages ask for it; without, it never
  // reads standard input.
  explicit console(bool waits = true, console_stream stream = console_stream::output)
      : waits_(waits), utf8_(locale_is_utf8()), stream_(stream) {}

  // Whether standard input is a terminal, where someone can answer a wait; a pipe, a file or
  // /dev/null (scripts, cron, CI) has nobody to press Enter.
  static bool input_is_terminal();

  // True when the character set of the locale the environment names (LC_ALL, LC_CTYPE, LANG) is
  // UTF-8 (never on Windows). The program's own locale is not changed.
  static bool locale_is_utf8();

  // The text encoded in the console's encoding (a file name that is not UTF-8 as its bytes), its
  // control characters but the line end and the tab shown as "\x1b". Every write shares its
  // stream, so their lines appear in the order they were written; one on standard error comes
  // after what was written on standard output before it.
  void write(std::wstring_view text);
  // A file name as the bytes the file system knows it by, whatever the locale, its control
  // characters shown as write shows them: a result that a script opens (the name diarygen new
  // prints).
  void write_file_name(std::wstring_view name);
  // The bytes as they are.
  void write_narrow(std::string_view bytes);
  // Sends what was written on, for a reader of a pipe that waits for a line while the program
  // goes on (as under diarygen serve).
  void flush();

  // After a message that the user acknowledges with Enter: ends its line, then prints "press
  // Enter to go on" and waits for one line of standard input, which it ignores (at the end of
  // input it ends the line and returns at once); without waits, only ends the line.
  void wait_after_message();
  // Before the program ends: the same wait; without waits, nothing.
  void wait_before_exit();

 private:
  void wait_for_line();
  // Writes a text whose control characters are shown escaped in the console's encoding.
  void write_shown(const std::wstring& shown);
  // Writes such a text of a file name as the bytes the file system knows it by.
  void write_shown_name(const std::wstring& shown);

  bool waits_;
  bool utf8_;
  console_stream stream_;
};

}  // namespace diarygen

#endif  // DIARYGEN_HOST_CONSOLE_H_
