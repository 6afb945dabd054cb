/*
 * Holds the two loopback checks to tables of accepted and refused texts. The refused ones are
 * mostly near misses, which a looser comparison of prefixes or suffixes would let through.
 */
#include "server/loopback.h"

#include <gtest/gtest.h>

namespace diarygen {
namespace {

TEST(Loopback, AddressesByWhatTheyAreNotHowTheyAreWritten) {
  const struct {
    const char* address;
    bool loopback;
  } cases[] = {
      {"127.0.0.1", true},
      {"127.1.2.3", true},
      {"::1", true},
      {"::ffff:127.0.0.1", true},
      {"0:0:0:0:0:0:0:1", true},
      {"localhost", true},
      {"LOCALHOST", true},
      {"0.0.0.0", false},
      {"::", false},
      {"128.0.0.1", false},
      {"::ffff:10.0.0.1", false},
      {"192.168.1.1", false},
      {"", false},
      {"127.0.0.1x", false},
      {"example.org", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_loopback_address(c.address), c.loopback) << c.address;
}

// "localhost.example.org" and "127.0.0.1.example.org" begin like this machine but belong to
// another domain. Ports fail when empty, not numeric or longer than five digits, as 123456 is.
TEST(Loopback, HostsNameThisMachineWithOrWithoutAPort) {
  const struct {
    const char* host;
    bool loopback;
  } cases[] = {
      {"localhost", true},
      {"localhost:8000", true},
      {"localhost.", true},
      {"app.localhost:1", true},
      {"127.0.0.1", true},
      {"127.0.0.1:65535", true},
      {"127.9.9.9:8000", true},
      {"[::1]", true},
      {"[::1]:8000", true},
      {"[::ffff:127.0.0.1]:8000", true},
      {"example.org", false},
      {"localhost.example.org", false},
      {"127.0.0.1.example.org", false},
      {"notlocalhost", false},
      {"127.1", false},  // browsers send the address in full
      {"0x7f000001", false},
      {"[::2]", false},
      {"[127.0.0.1]", false},
      {"::1", false},
      {"[::1", false},
      {"[::1]8000", false},
      {"[::1]:", false},
      {"localhost:", false},
      {"localhost:80a", false},
      {"localhost:123456", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_loopback_host(c.host), c.loopback) << c.host;
}

}  // namespace
}  // namespace diarygen
