// The pages of a run written on several threads, each page exactly as a run on one thread writes
// it and every message in that run's order. Pages are grouped into jobs by the first folder below
// the output folder they are in (each year's entry pages, the category pages, the month pages;
// the pages of the output folder itself are one job), so a job makes every folder its pages need
// and creates every file in them: threads that create files in one folder only wait on each other
// in the system, and what a job's files know of the folders it made stays true.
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
  const written_files* last = nullptr;
};

class page_jobs {
 public:
  // Adds the writing of the page at address (below the output folder, "/"-separated), or of the
  // message said in its place, after every page added before it.
  void add(const std::wstring& address, std::function<void(page_output&)> write);

  // Writes every page through files on up to threads threads, replays their messages on report
  // in the order they were added and adds the files they made to written. A run_error thrown
  // for a page is thrown again once the messages before it are replayed; those of the pages
  // after it are dropped, as a run on one thread never gets to them.
  // last: as page_output's. What the pages made for this goes to done_with, to be let go later.
  void run(unsigned threads, file_access& files, reporter& report, written_files& written,
           const written_files* last, std::vector<std::shared_ptr<const void>>& done_with);

 private:
  std::vector<std::function<void(page_output&)>> pages_;  // the writers, in their order
  // The pages of each first folder of their addresses (empty for the output folder's own).
  std::map<std::wstring, std::vector<size_t>, std::less<>> folders_;
};

}  // namespace diarygen

#endif  // DIARYGEN_SITE_PAGE_JOBS_H_
