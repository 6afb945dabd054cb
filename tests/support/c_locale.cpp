// Unit tests run in the C locale, whatever the environment names: the console's encoding follows
// the locale, and the tests expect its code page 932 lines.
#include <cstdlib>

namespace {
const bool c_locale = ::setenv("LC_ALL", "C", 1) == 0;
}  // namespace
