/*
 * Puts pages with one filled placeholder through write_page against files already on disk,
 * checking the skip or write message and the bytes left behind. Each case gets its own folder,
 * while one reporter and one page_output serve them all.
 */
#include "site/page_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "host/console.h"
#include "host/reporter.h"
#include "temp_dir.h"
#include "text/codec.h"

namespace diarygen {
namespace {

using testing::captured;
using testing::read_bytes;
using testing::temp_dir;
using testing::write_bytes;

TEST(WritePage, IsComparedAsText) {
  struct page_case {
    const char* name;
    std::wstring page_template;  // "<%x>" is replaced by value
    std::wstring value;
    std::string on_disk;
    bool skipped;
  };
  // In the second row the pieces join to a, CR, LF, b, the very characters on disk, yet a write is
  // expected: equal bytes alone do not make a skip.
  const page_case cases[] = {
      {"LF-only line ends after unchanged pieces", L"\u65e5<%x>!", L"\nz", "\x93\xfa\nz!", true},
      {"a CR ending a piece joins the LF after it", L"a\r<%x>", L"\nb", "a\r\nb", false},
      {"a character written as a reference reads back as the reference", L"\u2603<%x>", L"\n",
       "&#9731;\n", false},
      {"the text differs after unchanged pieces", L"ab<%x>", L"c\n", "ab\nd\n", false},
  };
  console terminal;
  reporter report(terminal);
  file_access files;
  std::vector<made_file> written;
  std::wstring folder_made;
  page_output out{files, report, written, nullptr, folder_made};
  for (const page_case& c : cases) {
    temp_dir dir;
    const std::string file = dir.file("p.html");
    write_bytes(file, c.on_disk);
    pieced_text page(make_template(c.page_template, {L"<%x>"}, text_encoding::cp932));
    page.replace_placeholder(L"<%x>", c.value);
    EXPECT_EQ(captured([&] { write_page(out, page, dir.wfile("p.html"), text_encoding::cp932); }),
              (c.skipped ? "skip " : "write ") + file + "\n")
        << c.name;
    // A skipped file must keep its old bytes; a written one must match the joined text encoded
    // whole.
    EXPECT_EQ(read_bytes(file), c.skipped ? c.on_disk : text_to_disk(page.str())) << c.name;
  }
}

}  // namespace
}  // namespace diarygen
