// Entry times in real runs under the installed time zones, those that count leap seconds
// included: the pages and the feed show the time as it was written.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "site_fixture.h"

namespace diarygen::testing {
namespace {

std::vector<std::string> feed_dates(const std::string& feed) {
  static const std::regex date("<dc:date>([^<]*)</dc:date>");
  std::vector<std::string> dates;
  for (std::sregex_iterator i(feed.begin(), feed.end(), date), end; i != end; ++i) {
    dates.push_back((*i)[1]);
  }
  return dates;
}

TEST(EntryTimes, ShowAsWrittenInEveryZone) {
  // The right/ zones count leap seconds: 24 of them lie between 1970 and these times.
  for (const char* zone : {"right/Asia/Tokyo", "right/UTC", "right/Europe/London",
                           "posix/Asia/Tokyo", "Asia/Tokyo", "Europe/London"}) {
    SCOPED_TRACE(zone);
    // Windows zones have no leap seconds: Wine finds none of theirs for a right/ zone.
    if (kTestsWindowsProgram && std::string(zone).rfind("right/", 0) == 0) continue;
    // Without its file the C library would fall back to UTC without a word.
    ASSERT_TRUE(std::filesystem::exists(std::string("/usr/share/zoneinfo/") + zone))
        << "tzdata is not installed";
    site s;
    s.write("header.html", "[<%entry_time>]");
    s.write("entry.html", "<%header>\n");
    s.write("archive.html", "<%title>|<%entry>\n");
    s.write("rss.rdf", "<%rdf_item>\n");
    s.write("src/a.txt", "%entry_name\nA\n%entry_time\n2010.11.03.02.54.02\n");
    s.write("src/b.txt", "%entry_name\nB\n%entry_time\n2010.12.01.00.00.10\n");
    run_options options;
    options.time_zone = zone;
    const run_result r = s.run(options);
    ASSERT_EQ(r.exit_status, 0) << r.output_utf8();
    EXPECT_EQ(s.read("out/a.html"), "[Wed Nov 03 02:54:02 2010\n]\n");
    EXPECT_EQ(s.read("out/b.html"), "[Wed Dec 01 00:00:10 2010\n]\n");
    EXPECT_EQ(s.read("out/month/2010.11.html"),
              "2010年11月　アーカイブ|[Wed Nov 03 02:54:02 2010\n]\n");
    EXPECT_EQ(s.read("out/month/2010.12.html"),
              "2010年12月　アーカイブ|[Wed Dec 01 00:00:10 2010\n]\n");
    const std::string offset =
        std::string(zone).find("Tokyo") != std::string::npos ? "+09:00" : "+00:00";
    EXPECT_EQ(
        feed_dates(s.read("out/index.rdf")),
        (std::vector<std::string>{"2010-12-01T00:00:10" + offset, "2010-11-03T02:54:02" + offset}));
  }
}

}  // namespace
}  // namespace diarygen::testing
