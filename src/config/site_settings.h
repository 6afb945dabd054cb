// The two settings the whole program shares, home_addr and site_name: empty until the driver
// assigns them from config.txt, read by the page and feed builders.
#ifndef DIARYGEN_CONFIG_SITE_SETTINGS_H_
#define DIARYGEN_CONFIG_SITE_SETTINGS_H_

#include <string>

namespace diarygen {

std::wstring& home_addr();
std::wstring& site_name();

}  // namespace diarygen

#endif  // DIARYGEN_CONFIG_SITE_SETTINGS_H_
