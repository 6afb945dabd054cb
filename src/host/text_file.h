// Whole-file text reading, and writing that touches a file only when its text changed. Files
// are code page 932 with CR LF line ends on disk, wide text with LF line ends in memory.
#ifndef DIARYGEN_HOST_TEXT_FILE_H_
#define DIARYGEN_HOST_TEXT_FILE_H_

#include <string>

#include "text/text_in_pieces.h"

namespace diarygen {

struct file_facts;

// Replaces text with the content of file_name, up to its first NUL character. When the file
// cannot be opened, prints "fail to open input file, " and the name; then, with
// wait_on_failure, waits for a line of input, otherwise ends the line. text is then unchanged.
void read_text_file(const std::wstring& file_name, std::wstring& text, bool wait_on_failure);

// Writes content to file_name unless the file's text already equals it, printing
// "write " or "skip " and the name. A file that cannot be created or may not be written prints
// "fail to open output file, " and the name and waits for a line; a write that fails after that
// prints "fail to write output file, " and the name and waits. In both cases the run is marked
// failed and the old file stays as it was. durable forces the new file to disk (for files whose
// loss would lose the user's data).
void write_text_file(const std::wstring& content, const std::wstring& file_name,
                     bool durable = false);

// The same for a text held in pieces.
void write_text_file(const text_in_pieces& content, const std::wstring& file_name);

// Replaces file_name by bytes whatever it holds, and reports it: written_prefix and the name
// when done; open_failure_prefix and the name, then a wait, when the file cannot be created or
// may not be written; "fail to write output file, " and the name and a wait when a write fails.
// Both failures mark the run failed. The old file stays as it was unless the new one was written
// whole. facts, from a read of the file just before, saves looking it up again.
void replace_file_reporting(const std::wstring& file_name, const std::string& bytes, bool durable,
                            const std::wstring& written_prefix,
                            const std::wstring& open_failure_prefix,
                            const file_facts* facts = nullptr);

}  // namespace diarygen

#endif  // DIARYGEN_HOST_TEXT_FILE_H_
