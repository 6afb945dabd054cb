// Whole-file text reading, and writing that touches a file only when its text changed. Files
// are code page 932 or UTF-8 (text/text_encoding.h) with CR LF line ends on disk, wide text with
// LF line ends in memory.
#ifndef DIARYGEN_HOST_TEXT_FILE_H_
#define DIARYGEN_HOST_TEXT_FILE_H_

#include <cstddef>
#include <optional>
#include <string>

#include "host/file_access.h"
#include "host/file_read.h"
#include "host/status.h"
#include "text/text_encoding.h"
#include "text/text_in_pieces.h"

namespace diarygen {

// Reads file_name into file as a run reads a file of a site whose config.txt names
// site_encoding, or none (decode_site_file), its text up to its first NUL character; bytes, when
// given, receives the file's bytes.
status read_text_file(const std::wstring& file_name, std::optional<text_encoding> site_encoding,
                      file_text& file, file_bytes* bytes = nullptr);
// The text of a file's bytes as read_text_file reads them.
file_text read_text(std::string_view bytes, std::optional<text_encoding> site_encoding);

// What write_text_file did: the statuses of its two steps.
struct write_outcome {
  status read;           // of reading the old file to compare with
  bool skipped = false;  // the old file holds the text already (or neither exists): untouched
  status written;        // of replacing the file, when not skipped
};

// What a run records of a page it made, so that a later run may know the page unchanged without
// reading it: the file's stamp once it held the page, and the hash of the page's bytes.
struct file_record {
  file_stamp stamp;
  std::string hash;  // content_hash (host/content_hash.h)
};

// Replaces file_name by content in encoding through files unless the file's text read in that
// encoding already equals it. The old file stays as it was unless the new one was written whole.
// durable forces the new file to disk (for files whose loss would lose the user's data).
write_outcome write_text_file(file_access& files, const std::wstring& content,
                              const std::wstring& file_name, bool durable = false,
                              text_encoding encoding = text_encoding::cp932);

// The same for a text held in pieces. When made is given, it receives the record of the file once
// it holds content (nothing when it was not written, or content holds a NUL). A file whose last
// record holds the hash of content and whose stamp is still the record's is skipped unread, as
// it holds those bytes; any other is read and compared (always, in the plain build).
write_outcome write_text_file(file_access& files, const text_in_pieces& content,
                              const std::wstring& file_name, const file_record* last = nullptr,
                              std::optional<file_record>* made = nullptr);

}  // namespace diarygen

#endif  // DIARYGEN_HOST_TEXT_FILE_H_
