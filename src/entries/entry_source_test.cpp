#include "entries/entry_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "entries/entry_parser.h"
#include "entries/entry_time.h"
#include "host/console.h"
#include "host/reporter.h"
#include "time_zone.h"

namespace diarygen {
namespace {

using testing::captured;
using testing::local_seconds;
using testing::scoped_time_zone;

// A draft read back by the entry parser gives its name, time and title, and an empty paragraph,
// whatever its values look like: a value line is taken as it is.
TEST(EntrySource, ReadsBackAsTheDraft) {
  scoped_time_zone zone("Asia/Tokyo");
  const std::int64_t moment = local_seconds(2026, 1, 2, 9, 30, 5);
  const std::wstring time_text = entry_time_value(moment);
  const entry_draft drafts[] = {
      {L"2026\u5e741\u67082\u65e5", time_text, L""},
      {L"\u6d77\u3078", time_text, L"\u6d77\u3078"},
      {L"%p", time_text, L"%title"},
      {L" blank before and after ", time_text, L"%"},
      {L"", time_text, L"$1 \\n <b>"},
  };
  console terminal;
  reporter report(terminal);
  local_time_reader times;
  entry_reader reader{site_settings()};
  for (const entry_draft& draft : drafts) {
    const std::wstring text = entry_source(draft);
    entry e;
    EXPECT_EQ(captured([&] { reader.read_text(report, times, text, path(L"in/a.txt"), e); }), "");
    EXPECT_EQ(e.entry_name, draft.name);
    EXPECT_EQ(e.entry_time, moment);
    EXPECT_EQ(e.title, draft.title);
    EXPECT_EQ(e.entry_body, L"<p></p>");
    EXPECT_EQ(e.entry_category, std::vector<std::wstring>());
    // The paragraph's one line is where the user writes.
    EXPECT_EQ(text.substr(text.size() - 7), L"%p\n\n%p\n");
  }
  EXPECT_EQ(entry_source({L"A", time_text, L"B"}),
            L"%entry_name\nA\n%entry_time\n2026.01.02.09.30.05\n%title\nB\n%p\n\n%p\n");
  EXPECT_EQ(entry_source({L"A", time_text, L""}),
            L"%entry_name\nA\n%entry_time\n2026.01.02.09.30.05\n%p\n\n%p\n");
}

}  // namespace
}  // namespace diarygen
