// An error in the entries that ends the run: a line the entry format does not allow, or a walk
// that links would make endless. It carries the message the run prints and, where a line of a
// file is at fault, a second line that names the file and the line's number.
#ifndef DIARYGEN_ENTRIES_ENTRY_ERROR_H_
#define DIARYGEN_ENTRIES_ENTRY_ERROR_H_

#include <string>
#include <utility>

namespace diarygen {

class entry_error {
 public:
  explicit entry_error(std::wstring text, std::wstring where = std::wstring())
      : text_(std::move(text)), where_(std::move(where)) {}
  const std::wstring& text() const { return text_; }
  // Empty when no one line is at fault.
  const std::wstring& where() const { return where_; }

 private:
  std::wstring text_;
  std::wstring where_;
};

}  // namespace diarygen

#endif  // DIARYGEN_ENTRIES_ENTRY_ERROR_H_
