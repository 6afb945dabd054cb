/*
 * Turns the outcomes of file work into lines of output, and gathers the failures among them in
 * failures_. With a log set, the reporting methods store themselves as calls instead, and
 * report_log::replay later makes those calls on another reporter, in the order they were recorded.
 * Failures that concern one file pass through file_failed, which lists the first file that found
 * no room and counts the later ones. run_ended and done print that count, so one of them has to
 * come last.
 */
#include "host/reporter.h"

#include <utility>

#include "text/file_name.h"

namespace diarygen {

namespace {

std::wstring reason_of(const status& failed) { return from_file_name(failed.reason()); }

// A file written or skipped, its old file read or missing: what a new or an unchanged page gives.
bool written_without_failure(const write_outcome& outcome) {
  return (outcome.read.ok() || outcome.read.missing()) && (outcome.skipped || outcome.written.ok());
}

// The lines text_written prints of such a file when telling all: a page not there before is
// looked for before it is compared, and reported missing (but not waited for).
std::wstring lines_of_written(const std::wstring& file_name, const write_outcome& outcome) {
  const std::wstring_view verb = outcome.skipped ? L"skip " : L"write ";
  const size_t line = file_name.size() + 1;
  std::wstring lines;
  lines.reserve(verb.size() + line + (outcome.read.ok() ? 0 : kOpenInputFailure.size() + line));
  if (!outcome.read.ok()) {
    lines += kOpenInputFailure;
    lines += file_name;
    lines += L'\n';
  }
  lines += verb;
  lines += file_name;
  lines += L'\n';
  return lines;
}

}  // namespace

std::wstring undecodable_message(const std::wstring& file_name, size_t line) {
  return L"bad encoding, line=" + std::to_wstring(line) + L", file=" + file_name;
}

void report_log::replay(reporter& to) const {
  for (const auto& call : calls_) call(to);
}

// False means that there is no log and the caller must do the work now. The recorded lambdas copy
// their arguments, which may be gone by the replay, and act on the reporter they are given, not on
// this one.
bool reporter::recorded(std::function<void(reporter&)> call) {
  if (log_ == nullptr) return false;
  log_->calls_.push_back(std::move(call));
  return true;
}

// With a log the step waits its turn among the recorded messages, so its place between them is
// kept.
void reporter::in_turn(std::function<void(reporter&)> step) {
  if (log_ == nullptr) {
    step(*this);
  } else {
    log_->calls_.push_back(std::move(step));
  }
}

void reporter::read_failed(const std::wstring& file_name, const status& why) {
  if (recorded([=](reporter& r) { r.read_failed(file_name, why); })) return;
  file_failed(kOpenInputFailure + file_name, file_name, reason_of(why), why.no_space());
}

void reporter::undecodable(const std::wstring& file_name, size_t line) {
  if (recorded([=](reporter& r) { r.undecodable(file_name, line); })) return;
  failure(undecodable_message(file_name, line));
}

void reporter::text_written(const std::wstring& file_name, const write_outcome& outcome) {
  if (written_without_failure(outcome)) {
    // Recorded as its lines, made on the thread that wrote the file: the replay of a run's
    // thousands of pages then only prints them.
    if (log_ != nullptr) {
      recorded([lines = lines_of_written(file_name, outcome)](reporter& r) {
        // Whether to tell all is asked of the replaying reporter, so the lines are made here even
        // if it then drops them.
        if (r.tells_all()) r.out_->write(lines);
      });
    } else if (tells_all()) {
      out_->write(lines_of_written(file_name, outcome));
    }
    return;
  }
  if (recorded([=](reporter& r) { r.text_written(file_name, outcome); })) return;
  // A page is looked for before it is compared; a missing one is reported but not waited for.
  if (!outcome.read.ok() && tells_all()) {
    // A read failure is only printed here, not added to failures_: the page itself may still have
    // been written.
    out_->write(kOpenInputFailure + file_name + L"\n");
    if (!outcome.read.missing()) out_->write(file_name + L": " + reason_of(outcome.read) + L"\n");
  }
  // A skipped or written page gets this far only when reading its old file failed for a reason
  // other than its being missing; a failed write comes here whatever the read gave.
  if (outcome.skipped) {
    if (tells_all()) out_->write(L"skip " + file_name + L"\n");
  } else if (outcome.written.ok()) {
    if (tells_all()) out_->write(L"write " + file_name + L"\n");
  } else {
    replace_failed(L"fail to open output file, ", file_name, outcome.written);
  }
}

void reporter::utf8_written(const std::wstring& file_name, const status& written) {
  if (recorded([=](reporter& r) { r.utf8_written(file_name, written); })) return;
  if (written.ok()) {
    if (tells_all()) out_->write(L"write utf8 " + file_name + L"\n");
  } else {
    replace_failed(L"fail to open output file (utf8), ", file_name, written);
  }
}

void reporter::kept(const std::wstring& file_name) {
  if (recorded([=](reporter& r) { r.kept(file_name); })) return;
  if (tells_all()) out_->write(L"keep " + file_name + L"\n");
}

void reporter::removed(const std::wstring& file_name, const status& removal) {
  if (recorded([=](reporter& r) { r.removed(file_name, removal); })) return;
  if (removal.ok()) {
    if (tells_all()) out_->write(L"remove " + file_name + L"\n");
  } else if (!removal.missing()) {
    file_failed(L"fail to remove output file, " + file_name, file_name, reason_of(removal), false);
  }
}

void reporter::own_file_written(const std::wstring& file_name, const status& written) {
  if (recorded([=](reporter& r) { r.own_file_written(file_name, written); })) return;
  // Success prints nothing, even when telling all.
  if (!written.ok()) replace_failed(L"fail to open output file, ", file_name, written);
}

void reporter::refused(const std::wstring& file_name) {
  if (recorded([=](reporter& r) { r.refused(file_name); })) return;
  file_failed(L"fail to open output file, " + file_name, file_name,
              L"the page's address leads outside the output folder", false);
}

void reporter::failed(const std::vector<std::wstring>& lines) {
  if (recorded([=](reporter& r) { r.failed(lines); })) return;
  for (const std::wstring& text : lines) failure(text);
}

void reporter::run_ended(const run_error& error) {
  if (recorded([=](reporter& r) { r.run_ended(error); })) return;
  // Comes before the error's own lines, so the count follows the files it adds to.
  count_files_without_room();
  for (const std::wstring& text : error.lines()) failure(text);
}

void reporter::done() {
  if (recorded([](reporter& r) { r.done(); })) return;
  count_files_without_room();
  line_narrow("done");
}

void reporter::line(std::wstring_view text) {
  // The view may not outlive this call, so the log keeps a string of its own.
  if (recorded([text = std::wstring(text)](reporter& r) { r.line(text); })) return;
  out_->write(text);
  out_->write_narrow("\n");
}

void reporter::line_narrow(std::string_view bytes) {
  if (recorded([bytes = std::string(bytes)](reporter& r) { r.line_narrow(bytes); })) return;
  out_->write_narrow(bytes);
  out_->write_narrow("\n");
}

void reporter::replace_failed(const std::wstring& open_failure_prefix,
                              const std::wstring& file_name, const status& written) {
  // The prefix tells a file that opened but could not be written from one that could not be
  // opened.
  const std::wstring prefix =
      written.write_failed() ? std::wstring(L"fail to write output file, ") : open_failure_prefix;
  file_failed(prefix + file_name, file_name, reason_of(written), written.no_space());
}

void reporter::file_failed(const std::wstring& message, const std::wstring& file_name,
                           const std::wstring& reason, bool no_space) {
  // With five files that find no room, the first is listed in full and sets disk_full_, and the
  // other four only raise without_room_ to 4. Failures of another kind are still listed after
  // that.
  if (no_space && disk_full_) {
    ++without_room_;
    return;
  }
  const std::wstring text = message + L"\n" + file_name + L": " + reason;
  out_->write(text);
  failures_ += text + L"\n";
  out_->wait_after_message();
  if (no_space) {
    disk_full_ = true;
    // Printed once, by the first such file, and not kept in failures_.
    line(L"the disk is full: the files that find no room are counted, not listed");
  }
}

void reporter::count_files_without_room() {
  if (without_room_ == 0) return;
  failure(std::to_wstring(without_room_) + L" more files not written: No space left on device");
  // Cleared so that a second call, as when done follows run_ended, does not report the same files
  // again.
  without_room_ = 0;
}

// The callers here have already returned if there is a log. With one set, line would record the
// text for later while failures_ took it at once.
void reporter::failure(const std::wstring& text) {
  line(text);
  failures_ += text + L"\n";
}

}  // namespace diarygen
