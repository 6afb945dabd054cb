// The RSS 1.0 feed: the template "rss.rdf" of the current folder filled with every entry and
// written in UTF-8 below the output folder on every run.
#ifndef DIARYGEN_SITE_FEED_H_
#define DIARYGEN_SITE_FEED_H_

#include <string>

#include "config/config_file.h"
#include "entries/entry_collection.h"
#include "site/run_context.h"

namespace diarygen {

// The entry's local time as "%Y-%m-%dT%H:%M:%S" followed by that local time's offset from UTC,
// "+hh:mm" or "-hh:mm" ("+09:00" in Japan, "+00:00" in UTC), daylight saving included.
std::wstring rss_date(const entry& e);

// Fills "<%rss>", "<%home_addr>", "<%site_name>", "<%rdf_li>" and "<%rdf_item>" of "rss.rdf", in
// that order, with the item references and item elements of all entries in list order, and
// writes the feed in UTF-8 with CR LF line ends to out + "/" + the rss setting, whatever the file
// held before.
void write_rss(run_context& run, const std::wstring& out, const entry_list& entries,
               const config_file& config);

}  // namespace diarygen

#endif  // DIARYGEN_SITE_FEED_H_
