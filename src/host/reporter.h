// The one place that tells the user what the run does: it prints the run's messages in the order
// the run meets them, does the waits that follow failures, and keeps whether the run failed,
// which becomes the exit status. The layers below return what happened; the run reports it here.
#ifndef DIARYGEN_HOST_REPORTER_H_
#define DIARYGEN_HOST_REPORTER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "host/console.h"
#include "host/file_replace.h"
#include "host/text_file.h"

namespace diarygen {

// How much a run tells: every message, or only what went wrong and "done" (for sites whose
// thousands of "write" and "skip" lines would hide a failure).
enum class verbosity { all, failures };

// "bad encoding, line=" + line + ", file=" + file_name: bytes of the file that decoded in neither
// encoding, the first of them on line.
std::wstring undecodable_message(const std::wstring& file_name, size_t line);

class reporter {
 public:
  explicit reporter(console& out, verbosity level = verbosity::all) : out_(out), level_(level) {}

  // A file to read could not be opened: "fail to open input file, " and the name, then a wait.
  void read_failed(const std::wstring& file_name);
  // A template could not be read: reported as read_failed, and as none of its pages is written,
  // the run must not end as a success.
  void template_unreadable(const std::wstring& file_name);
  // Bytes of a file that decoded in neither encoding: "bad encoding, line=" + line + ", file=" +
  // the name. The run goes on with what did decode, but must not end as a success.
  void undecodable(const std::wstring& file_name, size_t line);
  // What write_text_file did: "fail to open input file, " and the name for a file that could not
  // be read first, then "write " or "skip " and the name, or a failure (below). Telling only
  // failures, only the failure.
  void text_written(const std::wstring& file_name, const write_outcome& outcome);
  // A file replaced whatever it held, the feed in UTF-8: "write utf8 " and the name, or a
  // failure, whose open message is "fail to open output file (utf8), ". Telling only failures,
  // only the failure.
  void utf8_written(const std::wstring& file_name, replace_result result);
  // A page that must not be written where its name points: reported as a file that cannot be
  // opened.
  void refused(const std::wstring& file_name);
  // A message line: what the run went on from, or the error that ended it.
  void line(std::wstring_view text);
  void line_narrow(std::string_view bytes);
  // The last wait of the run, after its last message.
  void wait_before_exit() { out_.wait_before_exit(); }

  // True when a failure was reported that the run went on from.
  bool run_failed() const { return failed_; }
  // The failures reported, files that could not be read or written, one line each, for a
  // server that shows them over its pages.
  const std::wstring& failures() const { return failures_; }

 private:
  // "fail to open output file, " or "fail to write output file, " and the name, then a wait; the
  // run goes on, but the file it was to write is not there, so it must not end as a success.
  void replace_failed(const std::wstring& open_failure_prefix, const std::wstring& file_name,
                      replace_result result);

  bool tells_all() const { return level_ == verbosity::all; }

  console& out_;
  verbosity level_;
  bool failed_ = false;
  std::wstring failures_;
};

}  // namespace diarygen

#endif  // DIARYGEN_HOST_REPORTER_H_
