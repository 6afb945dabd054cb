// File names: in memory every path is a std::wstring; the operating system sees UTF-8 bytes.
#ifndef DIARYGEN_TEXT_FILE_NAME_H_
#define DIARYGEN_TEXT_FILE_NAME_H_

#include <string>
#include <string_view>

namespace diarygen {

// Encodes a wide file name as UTF-8 for the operating system. Code points U+DC80 to U+DCFF
// stand for the raw bytes 0x80 to 0xFF of a name that was not valid UTF-8 (see
// from_file_name), so such a name is given back byte for byte.
std::string to_file_name(const std::wstring& name);

// Decodes a UTF-8 file name from the operating system. A byte that is not part of a valid
// UTF-8 sequence becomes U+DC00 + byte, so the same file can be opened again.
std::wstring from_file_name(const std::string& bytes);

// Names that begin with "." are hidden on this host: version-control folders, editors' lock
// links and swap files. The walk of entries enters no such folder and reads no such file.
bool is_hidden_name(std::wstring_view name);

// An editor's backup ("a.txt~") or autosave ("#a.txt#") of a file, which the walk of entries
// leaves out (a folder named so is walked).
bool is_editor_leftover(std::wstring_view name);

}  // namespace diarygen

#endif  // DIARYGEN_TEXT_FILE_NAME_H_
