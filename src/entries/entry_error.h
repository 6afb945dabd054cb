// An error in the entries that ends the run: a line the entry format does not allow, or a walk
// that links would make endless. It carries the message the run prints.
#ifndef DIARYGEN_ENTRIES_ENTRY_ERROR_H_
#define DIARYGEN_ENTRIES_ENTRY_ERROR_H_

#include <string>
#include <utility>

namespace diarygen {

class entry_error {
 public:
  explicit entry_error(std::wstring text) : text_(std::move(text)) {}
  const std::wstring& text() const { return text_; }

 private:
  std::wstring text_;
};

}  // namespace diarygen

#endif  // DIARYGEN_ENTRIES_ENTRY_ERROR_H_
