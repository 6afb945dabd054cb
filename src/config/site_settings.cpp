/*
 * Hands out two process-wide strings, each created empty on first call.
 */
#include "config/site_settings.h"

namespace diarygen {

std::wstring& home_addr() {
  static std::wstring value;
  return value;
}

std::wstring& site_name() {
  static std::wstring value;
  return value;
}

}  // namespace diarygen
