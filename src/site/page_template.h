// A page template's text and the encoding of the file it was read from, which its pages are
// written in.
#ifndef DIARYGEN_SITE_PAGE_TEMPLATE_H_
#define DIARYGEN_SITE_PAGE_TEMPLATE_H_

#include <string>
#include <utility>

#include "text/text_encoding.h"

namespace diarygen {

struct page_template {
  page_template(std::wstring text, text_encoding encoding = text_encoding::cp932)
      : text(std::move(text)), encoding(encoding) {}

  std::wstring text;
  text_encoding encoding;
};

}  // namespace diarygen

#endif  // DIARYGEN_SITE_PAGE_TEMPLATE_H_
