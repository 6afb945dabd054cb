// The settings of config.txt that pages and the feed show, and the encoding files are read in, as
// the run read them.
#ifndef DIARYGEN_CONFIG_SITE_SETTINGS_H_
#define DIARYGEN_CONFIG_SITE_SETTINGS_H_

#include <optional>
#include <string>

#include "text/format_characters.h"
#include "text/text_encoding.h"

namespace diarygen {

struct site_settings {
  std::wstring home_addr;                          // the start of every address
  std::wstring site_name;                          // the index page's title
  value_reading reading = value_reading::formats;  // of every value put in place of a placeholder
  // The encoding config.txt names, in which every file without a byte-order mark is read; none
  // when it names none, and each file's bytes tell (file_encoding).
  std::optional<text_encoding> encoding;
};

}  // namespace diarygen

#endif  // DIARYGEN_CONFIG_SITE_SETTINGS_H_
