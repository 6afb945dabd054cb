// A text held as consecutive pieces, each with its bytes on disk (text_to_disk of its text in the
// encoding), so that a page put together from pieces is compared with a file and written without
// being joined.
#ifndef DIARYGEN_TEXT_TEXT_IN_PIECES_H_
#define DIARYGEN_TEXT_TEXT_IN_PIECES_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_encoding.h"

namespace diarygen {

struct text_in_pieces {
  std::vector<std::string_view> bytes;            // of each piece
  std::function<std::wstring_view(size_t)> text;  // of piece i, asked for only when needed
  bool has_nul = false;                           // whether the whole text holds a NUL
  std::function<bool(size_t)> piece_reads_back;   // reads_back of piece i; null when unknown
  text_encoding encoding = text_encoding::cp932;

  // text as one piece whose bytes are its disk form in encoding; both must outlive the result.
  static text_in_pieces whole(std::string_view bytes, const std::wstring& text,
                              text_encoding encoding) {
    return {{bytes},
            [&text](size_t) { return std::wstring_view(text); },
            text.find(L'\0') != std::wstring::npos,
            nullptr,
            encoding};
  }
};

}  // namespace diarygen

#endif  // DIARYGEN_TEXT_TEXT_IN_PIECES_H_
