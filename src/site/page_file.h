// Writing a page put together from pieces: compared with the old file and written piece by
// piece, never joined into one text. A UTF-8 page encodes every piece, as the pieces keep code
// page 932 bytes; the plain build joins it into one text first.
#ifndef DIARYGEN_SITE_PAGE_FILE_H_
#define DIARYGEN_SITE_PAGE_FILE_H_

#include <string>
#include <string_view>

#include "host/file_system.h"
#include "host/text_file.h"
#include "site/page_jobs.h"
#include "template/pieced_text.h"
#include "text/plain_paths.h"
#include "text/text_encoding.h"

namespace diarygen {

// Makes the folder below the output folder out that a kind of page goes to (category, month)
// when it is missing. out itself is not made: a folder that cannot be made is left to the writes
// of its pages to report.
inline void make_page_folder(file_access& files, const std::wstring& out,
                             std::wstring_view folder) {
  bool made = false;
  files.make_folder(out + L"/" + std::wstring(folder), made);
}

// A page not written so that its old file stays, for a failure reported before: told as kept,
// and listed among those the run made, so that it is not taken for a page no longer made.
inline void keep_page(page_output& out, const std::wstring& file_name) {
  out.written.push_back({file_name, std::nullopt});
  out.report.kept(file_name);
}

// write_text_file of page's text in encoding through out's files, reported to its reporter, and
// the page listed among those the run made.
inline void write_page(page_output& out, const pieced_text& page, const std::wstring& file_name,
                       text_encoding encoding) {
  // Made, whatever the write gives: a page that fails to be written keeps its old file.
  std::optional<file_record> record;
  const file_record* last = out.last != nullptr ? out.last->record_of(file_name) : nullptr;
  // The plain way joins a UTF-8 page into one text first.
  if (kPlainPaths && is_utf8(encoding)) {
    const std::wstring text = page.str();
    const std::string bytes = text_to_disk(text, encoding);
    out.report.text_written(file_name,
                            write_text_file(out.files, text_in_pieces::whole(bytes, text, encoding),
                                            file_name, last, &record));
  } else {
    std::string storage;
    out.report.text_written(file_name, write_text_file(out.files, page.in_pieces(storage, encoding),
                                                       file_name, last, &record));
  }
  out.written.push_back({file_name, std::move(record)});
}

}  // namespace diarygen

#endif  // DIARYGEN_SITE_PAGE_FILE_H_
