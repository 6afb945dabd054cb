// The three page templates of the current folder, with the placeholders that are the same on
// every page of a run filled once. A template that cannot be read is none: the pages made from it
// are not written, so that their old files stay as they are.
#ifndef DIARYGEN_SITE_TEMPLATES_H_
#define DIARYGEN_SITE_TEMPLATES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "entries/entry_collection.h"
#include "host/reporter.h"
#include "site/page_template.h"
#include "site/run_context.h"

namespace diarygen {

struct templates {
  std::optional<page_template> entry;    // "entry.html", common placeholders filled
  std::optional<page_template> archive;  // "archive.html", common placeholders filled
  std::optional<page_template> header;   // "header.html", exactly as read
};

// The placeholders that the category and month pages fill in the archive template.
const std::vector<std::wstring>& archive_placeholders();

// The count of a newli_size text: leading white space skipped, an optional "+", then decimal
// digits up to the first other character. A text without such digits gives 0, a value beyond
// 32 bits the largest 32-bit value.
std::uint32_t newli_count(const std::wstring& text);

// The template file_name, read in the run's site encoding (or by its bytes when the site names
// none); when it cannot be read, the failure is reported to the run and there is none. Bytes
// that decode in neither encoding are reported, and the template is what did decode. Its pages
// are in the encoding of its file; a file of ASCII alone, which reads the same in both, gives
// pages in the encoding its <meta> declares (site/declared_charset.h) when that is UTF-8 or
// Shift_JIS.
std::optional<page_template> read_template(run_context& run, const std::wstring& file_name);

// Reads the templates and fills "<%rss>", "<%site_name>", "<%home_addr>", "<%author>",
// "<%category_li>", "<%month_li>" and "<%new_li>", in that order, in the entry and archive
// templates. The category registry must be complete. Throws run_error when the rss, author or
// newli_size setting is missing.
templates prepare_templates(run_context& run, const config_file& config, const entry_list& entries);

}  // namespace diarygen

#endif  // DIARYGEN_SITE_TEMPLATES_H_
