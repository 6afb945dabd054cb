// The one place that shows the user what the run does: it prints the run's messages in the order
// the run meets them, does the waits that follow failures, and keeps the list of the failures
// reported, which makes the exit status and what the preview server shows over its pages. The
// layers below return what happened (a status, a write_outcome) or throw the run_error that
// ends the run; the run reports both here.
#ifndef DIARYGEN_HOST_REPORTER_H_
#define DIARYGEN_HOST_REPORTER_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/console.h"
#include "host/status.h"
#include "host/text_file.h"
#include "text/run_error.h"

namespace diarygen {

// How much a run prints: every message, or only what went wrong and "done" (for sites whose
// thousands of "write" and "skip" lines would hide a failure).
enum class verbosity { all, failures };

// The message of a file that cannot be read, before its name.
inline const std::wstring kOpenInputFailure = L"fail to open input file, ";

// "bad encoding, line=" + line + ", file=" + file_name: bytes of the file that decoded in neither
// encoding, the first of them on line.
std::wstring undecodable_message(const std::wstring& file_name, size_t line);

class reporter;

// The calls made to a recording reporter, to be made again on the run's reporter: work done on
// another thread is reported in the order a run on one thread reports it.
class report_log {
 public:
  // Makes every call recorded on to, in the order they were made.
  void replay(reporter& to) const;
  bool empty() const { return calls_.empty(); }

 private:
  friend class reporter;
  std::vector<std::function<void(reporter&)>> calls_;
};

class reporter {
 public:
  explicit reporter(console& out, verbosity level = verbosity::all) : out_(&out), level_(level) {}
  // A reporter that records every call into log instead, for work whose messages are replayed.
  explicit reporter(report_log& log) : log_(&log) {}

  // A file to read could not be opened: "fail to open input file, " and the name, a line with
  // the name and the system's reason (why), then a wait. The run goes on without what the file
  // holds, and does not end as a success: none of the pages of a template that cannot be read is
  // written.
  void read_failed(const std::wstring& file_name, const status& why);
  // Bytes of a file that decoded in neither encoding: "bad encoding, line=" + line + ", file=" +
  // the name. The run goes on with what did decode, but must not end as a success.
  void undecodable(const std::wstring& file_name, size_t line);
  // What write_text_file did: "fail to open input file, " and the name for a file that could not
  // be read first (with the reason unless it is missing, as a new page is), then "write " or
  // "skip " and the name, or a failure (below). Telling only failures, only the failure.
  void text_written(const std::wstring& file_name, const write_outcome& outcome);
  // A file replaced whatever it held, the feed in UTF-8: "write utf8 " and the name, or a
  // failure, whose open message is "fail to open output file (utf8), ". Telling only failures,
  // only the failure.
  void utf8_written(const std::wstring& file_name, const status& written);
  // A page not written so that its old file stays, for a failure reported before: "keep " and
  // the name. Telling only failures, nothing.
  void kept(const std::wstring& file_name);
  // A file of an earlier run that this run no longer makes, removed: "remove " and the name, or
  // "fail to remove output file, " and the name with the reason; nothing when it was gone
  // already. Telling only failures, only the failure.
  void removed(const std::wstring& file_name, const status& removal);
  // A file diarygen keeps for itself replaced (the list of the files a run wrote): told only when
  // it failed, as a page's failure is.
  void own_file_written(const std::wstring& file_name, const status& written);
  // A page that must not be written where its name points: reported as a file that cannot be
  // opened.
  void refused(const std::wstring& file_name);
  // A failure the run goes on from, in lines: what went wrong, then where and why. The run does
  // not end as a success.
  void failed(const std::vector<std::wstring>& lines);
  // The error that ended the run: each of its lines, after the count of files not written for
  // want of room.
  void run_ended(const run_error& error);
  // The end of a complete run: the count of files not written for want of room, then "done".
  void done();
  // A message line of the run's progress, or of something it went on from without failing.
  void line(std::wstring_view text);
  void line_narrow(std::string_view bytes);
  // Sends what was printed on, for a reader of a pipe that waits for a line.
  void flush() { out_->flush(); }
  // The last wait of the run, after its last message.
  void wait_before_exit() { out_->wait_before_exit(); }
  // Calls step now, or when a recording reporter's log is replayed: for work whose result depends
  // on the order of a run on one thread (a local time, which mktime reads from the one before).
  void in_turn(std::function<void(reporter&)> step);

  // True when a failure was reported: the run does not end as a success.
  bool run_failed() const { return !failures_.empty(); }
  // The failures reported, one line each ending in LF, in the order they were printed: the files
  // that could not be read or written, and the error that ended the run.
  const std::wstring& failures() const { return failures_; }

 private:
  // "fail to open output file, " or "fail to write output file, " and the name, the reason, then
  // a wait; the run goes on, but the file it was to write is not there, so it must not end as a
  // success.
  void replace_failed(const std::wstring& open_failure_prefix, const std::wstring& file_name,
                      const status& written);
  // message, a line with the name and reason, then a wait. Once the disk is full, it says so
  // once; later failures for want of room are counted, not printed one by one.
  void file_failed(const std::wstring& message, const std::wstring& file_name,
                   const std::wstring& reason, bool no_space);
  // The count of files not written for want of room, once, when there are any.
  void count_files_without_room();
  // Prints a failure's line and adds it to the list.
  void failure(const std::wstring& text);

  bool tells_all() const { return level_ == verbosity::all; }
  // Records the call when recording; true then.
  bool recorded(std::function<void(reporter&)> call);

  console* out_ = nullptr;
  report_log* log_ = nullptr;
  verbosity level_ = verbosity::all;
  std::wstring failures_;
  bool disk_full_ = false;
  size_t without_room_ = 0;  // files not written for want of room once the disk was full
};

}  // namespace diarygen

#endif  // DIARYGEN_HOST_REPORTER_H_
