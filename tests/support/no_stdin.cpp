// Unit tests never wait for a typed line: standard input is the empty /dev/null, so every
// console wait returns at once.
#include <cstdio>

namespace {
const bool stdin_closed = std::freopen("/dev/null", "r", stdin) != nullptr;
}  // namespace
