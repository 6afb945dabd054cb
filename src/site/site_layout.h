// Where a run found the site: the folders it read and wrote, as complete paths, the home_addr its
// pages link to, and the encodings its entry and archive templates wrote pages in, which give a
// page's charset.
#ifndef DIARYGEN_SITE_SITE_LAYOUT_H_
#define DIARYGEN_SITE_SITE_LAYOUT_H_

#include <string>
#include <string_view>

#include "site/page_address.h"
#include "text/text_encoding.h"

namespace diarygen {

struct site_layout {
  std::wstring input;
  std::wstring output;
  std::wstring home_addr;
  text_encoding entry_pages = text_encoding::cp932;
  text_encoding archive_pages = text_encoding::cp932;

  // The encoding of the template the page at address (below the output folder) was made from.
  text_encoding encoding_of(std::wstring_view address) const {
    return is_archive_page(address) ? archive_pages : entry_pages;
  }

  // The folders and the address compared; the encodings need no new watch.
  friend bool operator==(const site_layout& a, const site_layout& b) {
    return a.input == b.input && a.output == b.output && a.home_addr == b.home_addr;
  }
  friend bool operator!=(const site_layout& a, const site_layout& b) { return !(a == b); }
};

}  // namespace diarygen

#endif  // DIARYGEN_SITE_SITE_LAYOUT_H_
