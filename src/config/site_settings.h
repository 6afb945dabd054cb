// The settings of config.txt that pages and the feed show, as the run read them.
#ifndef DIARYGEN_CONFIG_SITE_SETTINGS_H_
#define DIARYGEN_CONFIG_SITE_SETTINGS_H_

#include <string>

namespace diarygen {

struct site_settings {
  std::wstring home_addr;  // the start of every address
  std::wstring site_name;  // the index page's title
};

}  // namespace diarygen

#endif  // DIARYGEN_CONFIG_SITE_SETTINGS_H_
