// Writing a page put together from pieces: compared with the old file and written piece by
// piece, never joined into one text, when it is in code page 932; a UTF-8 page is written from
// its whole text.
#ifndef DIARYGEN_SITE_PAGE_FILE_H_
#define DIARYGEN_SITE_PAGE_FILE_H_

#include <string>

#include "host/text_file.h"
#include "site/page_jobs.h"
#include "template/pieced_text.h"
#include "text/text_encoding.h"

namespace diarygen {

// write_text_file of page's text in encoding, reported to its reporter.
inline void write_page(page_output& out, const pieced_text& page, const std::wstring& file_name,
                       text_encoding encoding) {
  if (is_utf8(encoding)) {
    const std::wstring text = page.str();
    const std::string bytes = text_to_disk(text, encoding);
    out.report.text_written(
        file_name, write_text_file(text_in_pieces::whole(bytes, text, encoding), file_name));
    return;
  }
  std::string storage;
  out.report.text_written(file_name, write_text_file(page.in_pieces(storage), file_name));
}

}  // namespace diarygen

#endif  // DIARYGEN_SITE_PAGE_FILE_H_
