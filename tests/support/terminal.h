// End-to-end test support: the real diarygen binary run with a terminal (a pseudo-terminal) as
// its standard input and output, as a user at a console runs it.
#ifndef DIARYGEN_TESTS_SUPPORT_TERMINAL_H_
#define DIARYGEN_TESTS_SUPPORT_TERMINAL_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace diarygen::testing {

class terminal_run {
 public:
  // Starts diarygen with args in folder.
  terminal_run(const std::string& folder, const std::vector<std::string>& args = {});
  ~terminal_run();
  terminal_run(const terminal_run&) = delete;
  terminal_run& operator=(const terminal_run&) = delete;

  // Reads what the program prints until the whole output holds text; false when it ends or
  // seconds pass first.
  bool read_until(const std::string& text, int seconds = 60);
  // True when the program ends within seconds, which a program that waits for a line does not.
  bool ends_within(int seconds);
  // Types a line and Enter.
  void type_line(const std::string& line = "");
  // The exit status, after the program ended.
  int exit_status();

  const std::string& output() const { return output_; }

 private:
  // Reads what comes within milliseconds: the count of bytes, 0 for none, -1 at the end.
  int read_some(int milliseconds);

  int master_ = -1;
  pid_t child_ = -1;
  std::string output_;
  bool ended_ = false;
  int status_ = -1;
};

}  // namespace diarygen::testing

#endif  // DIARYGEN_TESTS_SUPPORT_TERMINAL_H_
