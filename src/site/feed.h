// The RSS 1.0 feed: the template "rss.rdf" of the current folder filled with every entry and
// written in UTF-8 below the output folder on every run.
#ifndef DIARYGEN_SITE_FEED_H_
#define DIARYGEN_SITE_FEED_H_

#include <string>

#include "config/basic_xml.h"
#include "entries/entry_collection.h"

namespace diarygen {

// The entry's local time as "%Y-%m-%dT%H:%M:%S" followed by the fixed offset "+09:00", whatever
// the host's time zone.
std::wstring rss_date(const entry& e);

// Writes text to file_name in UTF-8 with CR LF line ends, without comparing it with the file on
// disk, and reports "write utf8 " + file_name. A file that cannot be created is reported
// ("fail to open output file (utf8), ") and waited on; a write that fails after that is
// reported ("fail to write output file, "), waited on and marks the run failed. The old file
// stays as it was in both cases.
void write_utf8_file(const std::wstring& text, const std::wstring& file_name);

// Fills "<%rss>", "<%home_addr>", "<%site_name>", "<%rdf_li>" and "<%rdf_item>" of "rss.rdf", in
// that order, with the item references and item elements of all entries in list order, and
// writes the feed to out + "/" + the rss setting.
void write_rss(const std::wstring& out, const entry_list& entries, const basic_xml& config);

}  // namespace diarygen

#endif  // DIARYGEN_SITE_FEED_H_
