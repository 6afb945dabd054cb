#include "site/page_jobs.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/job_threads.h"
#include "site/run_context.h"

namespace diarygen {

namespace {

// Pages of a folder split among jobs, in runs of this many: enough that taking a job costs little
// beside them, few enough that the jobs of one large folder spread over the threads.
constexpr size_t kPagesPerSplitJob = 128;

}  // namespace

void page_jobs::add(const std::wstring& address, std::function<void(page_output&)> write) {
  add_to_folder(address, std::move(write), false);
}

void page_jobs::add_on_its_own(const std::wstring& address,
                               std::function<void(page_output&)> write) {
  add_to_folder(address, std::move(write), true);
}

void page_jobs::add_to_folder(const std::wstring& address, std::function<void(page_output&)> write,
                              bool on_its_own) {
  const size_t slash = address.find(L'/');
  const std::wstring_view folder = slash == std::wstring::npos
                                       ? std::wstring_view()
                                       : std::wstring_view(address).substr(0, slash);
  auto found = folders_.find(folder);
  if (found == folders_.end()) found = folders_.emplace(folder, folder_pages()).first;
  found->second.pages.push_back(pages_.size());
  found->second.on_their_own = found->second.on_their_own && on_its_own;
  pages_.push_back(std::move(write));
}

std::vector<std::vector<size_t>> page_jobs::jobs_of_folders(const written_files* last) {
  std::vector<std::vector<size_t>> jobs;
  std::vector<std::vector<size_t>> split;
  for (auto& [folder, pages] : folders_) {
    // A folder the last run wrote files in is most likely still there with them; one it did not
    // is created with its files by one job, as threads that create files in one folder mostly
    // wait on each other.
    if (!pages.on_their_own || last == nullptr || pages.pages.size() <= kPagesPerSplitJob ||
        !last->holds_below(folder)) {
      jobs.push_back(std::move(pages.pages));
      continue;
    }
    const item_jobs parts{pages.pages.size(), kPagesPerSplitJob};
    for (size_t part = 0; part < parts.jobs(); ++part) {
      split.emplace_back(pages.pages.begin() + static_cast<std::ptrdiff_t>(parts.first(part)),
                         pages.pages.begin() + static_cast<std::ptrdiff_t>(parts.end(part)));
    }
  }
  folders_.clear();
  // The largest whole folders first, so that no thread is left with a long one at the end; the
  // short parts of split ones fill in after them.
  std::stable_sort(jobs.begin(), jobs.end(),
                   [](const auto& a, const auto& b) { return a.size() > b.size(); });
  jobs.insert(jobs.end(), std::make_move_iterator(split.begin()),
              std::make_move_iterator(split.end()));
  return jobs;
}

void page_jobs::run(job_threads& threads, file_access& files, reporter& report,
                    written_files& written, const written_files* last,
                    std::vector<std::shared_ptr<const void>>& done_with) {
  const std::vector<std::vector<size_t>> jobs = jobs_of_folders(last);

  // Every page's messages and list lines are held until the last page is written, and then to
  // the run's end (done_with).
  give_back_freed_memory();
  // The files made as lines of the list, put together on the threads too.
  struct made_line {
    std::optional<std::string> line;
    std::optional<file_record> record;
  };
  struct page_records {
    explicit page_records(size_t pages) : logs(pages), errors(pages), made(pages), lines(pages) {}
    std::vector<report_log> logs;
    std::vector<std::exception_ptr> errors;
    std::vector<std::vector<made_file>> made;
    std::vector<std::vector<made_line>> lines;
  };
  page_records& records = held_to_end(done_with, page_records(pages_.size()));
  std::vector<report_log>& logs = records.logs;
  std::vector<std::exception_ptr>& errors = records.errors;
  std::vector<std::vector<made_file>>& made = records.made;
  std::vector<std::vector<made_line>>& lines = records.lines;
  run_jobs(jobs.size(), threads, [&](size_t job, const std::atomic<bool>& stop) {
    std::wstring folder_made;
    for (const size_t i : jobs[job]) {
      if (stop) return;
      reporter recording(logs[i]);
      page_output out{files, recording, made[i], last, folder_made};
      try {
        pages_[i](out);
        // What the page's writer holds is freed here, on the thread, not by the caller's.
        pages_[i] = nullptr;
      } catch (...) {
        errors[i] = std::current_exception();
      }
      try {
        for (made_file& file : made[i]) {
          lines[i].push_back({written.line_of_file(file.name), std::move(file.record)});
        }
        std::vector<made_file>().swap(made[i]);
      } catch (...) {
        if (!errors[i]) errors[i] = std::current_exception();
      }
      if (errors[i]) return;
    }
  });
  pages_.clear();
  done_with.insert(done_with.end(), shared_.begin(), shared_.end());
  shared_.clear();
  for (size_t i = 0; i < logs.size(); ++i) {
    logs[i].replay(report);
    for (made_line& file : lines[i]) {
      if (file.line) written.add_line(std::move(*file.line), std::move(file.record));
    }
    if (errors[i]) std::rethrow_exception(errors[i]);
  }
}

}  // namespace diarygen
