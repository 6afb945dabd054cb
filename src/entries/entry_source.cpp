#include "entries/entry_source.h"

namespace diarygen {

std::wstring entry_source(const entry_draft& draft) {
  std::wstring text = L"%entry_name\n" + draft.name + L"\n%entry_time\n" + draft.time_text + L"\n";
  if (!draft.title.empty()) text += L"%title\n" + draft.title + L"\n";
  // An empty line between the two "%p" lines, so that the paragraph has a line to write on.
  return text + L"%p\n\n%p\n";
}

}  // namespace diarygen
