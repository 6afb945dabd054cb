// The settings of config.txt that pages and the feed show, as the run read them.
#ifndef DIARYGEN_CONFIG_SITE_SETTINGS_H_
#define DIARYGEN_CONFIG_SITE_SETTINGS_H_

#include <string>

#include "text/format_characters.h"

namespace diarygen {

struct site_settings {
  std::wstring home_addr;                          // the start of every address
  std::wstring site_name;                          // the index page's title
  value_reading reading = value_reading::formats;  // of every value put in place of a placeholder
};

}  // namespace diarygen

#endif  // DIARYGEN_CONFIG_SITE_SETTINGS_H_
