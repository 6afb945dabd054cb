// The settings of config.txt: direct children of the root element, each holding its value as
// text exactly as written (blanks, line breaks and escape backslashes included).
#ifndef DIARYGEN_CONFIG_SETTINGS_H_
#define DIARYGEN_CONFIG_SETTINGS_H_

#include <string>

#include "config/basic_xml.h"

namespace diarygen {

// The name of the configuration file, in the folder the program runs in.
inline const std::wstring kConfigFileName = L"config.txt";

// The text of the first child of config named key; throws missing_child (basic_xml.h) when there
// is none.
inline const std::wstring& setting(const basic_xml& config, const std::wstring& key) {
  return config.child(key).text;
}

}  // namespace diarygen

#endif  // DIARYGEN_CONFIG_SETTINGS_H_
