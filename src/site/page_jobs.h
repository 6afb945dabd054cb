// The pages of a run written on several threads, each page exactly as a run on one thread writes
// it and every message in that run's order. Pages are grouped into jobs by the first folder below
// the output folder they are in (each year's entry pages, the category pages, the month pages;
// the pages of the output folder itself are one job), so a job makes every folder its pages need
// and creates every file in them: threads that create files in one folder only wait on each other
// in the system. The pages of a folder that the last run wrote, most of them to be found as they
// were or written over in place rather than created, may be split into several jobs.
#ifndef DIARYGEN_SITE_PAGE_JOBS_H_
#define DIARYGEN_SITE_PAGE_JOBS_H_

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_access.h"
#include "host/job_threads.h"
#include "host/reporter.h"
#include "host/text_file.h"
#include "site/written_files.h"

namespace diarygen {

// A file a page job made (written or found so already), with its record when it has one.
struct made_file {
  std::wstring name;
  std::optional<file_record> record;
};

// Where the page a job writes goes: the files it writes through, the reporter its messages are
// recorded in, the files it made, and the last run's list with the records of its files (none
// without one).
struct page_output {
  file_access& files;
  reporter& report;
  std::vector<made_file>& written;
  const written_files* last;
  // The folder chain, below the output folder, that the pages before in the same job made or
  // found last: it is there still, as the run takes folders away only once every page is written.
  std::wstring& folder_made;
};

class page_jobs {
 public:
  // Adds the writing of the page at address (below the output folder, "/"-separated), or of the
  // message said in its place, after every page added before it.
  void add(const std::wstring& address, std::function<void(page_output&)> write);
  // add for a page that needs nothing of the pages before it but folders, which it makes itself
  // when they are missing: the pages of a folder that holds only such pages may be written by
  // several jobs at once.
  void add_on_its_own(const std::wstring& address, std::function<void(page_output&)> write);
  // Keeps shared until every page is written, for the writers to refer to: one share held here
  // rather than one in each writer, which the threads would count up and down on one cache line
  // beside what every page reads of it.
  template <typename T>
  const T& share(std::shared_ptr<const T> shared) {
    shared_.push_back(shared);
    return *shared;
  }

  // Writes every page through files on up to threads threads, replays their messages on report
  // in the order they were added and adds the files they made to written. A run_error thrown
  // for a page is thrown again once the messages before it are replayed; those of the pages
  // after it are dropped, as a run on one thread never gets to them.
  // last: as page_output's. What the pages made for this goes to done_with, to be let go later.
  void run(job_threads& threads, file_access& files, reporter& report, written_files& written,
           const written_files* last, std::vector<std::shared_ptr<const void>>& done_with);

 private:
  struct folder_pages {
    std::vector<size_t> pages;
    bool on_their_own = true;  // every one added by add_on_its_own
  };

  void add_to_folder(const std::wstring& address, std::function<void(page_output&)> write,
                     bool on_its_own);
  // The jobs, each the pages it writes in their order; the folders' whole first.
  std::vector<std::vector<size_t>> jobs_of_folders(const written_files* last);

  std::vector<std::function<void(page_output&)>> pages_;  // the writers, in their order
  std::vector<std::shared_ptr<const void>> shared_;       // what they refer to
  // The pages of each first folder of their addresses (empty for the output folder's own).
  std::map<std::wstring, folder_pages, std::less<>> folders_;
};

}  // namespace diarygen

#endif  // DIARYGEN_SITE_PAGE_JOBS_H_
