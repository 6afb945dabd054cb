// Writing a page put together from pieces: compared with the old file and written piece by
// piece, never joined into one text.
#ifndef DIARYGEN_SITE_PAGE_FILE_H_
#define DIARYGEN_SITE_PAGE_FILE_H_

#include <string>

#include "host/text_file.h"
#include "site/run_context.h"
#include "template/pieced_text.h"

namespace diarygen {

// write_text_file of page's text through the run's files, reported to its reporter.
inline void write_page(run_context& run, const pieced_text& page, const std::wstring& file_name) {
  std::string storage;
  run.report.text_written(file_name,
                          write_text_file(run.files, page.in_pieces(storage), file_name));
}

}  // namespace diarygen

#endif  // DIARYGEN_SITE_PAGE_FILE_H_
