// Page assembly as a whole: a site of random templates, header fragment, settings and entries,
// with placeholders cut at the edges of inserted values, is built the way the program builds it
// and plainly, every page a sequence of whole-text replacements through the regular-expression
// library. Both must print the same and write the same bytes, on a first and a second run. The
// same site's feed, made from a well-formed template, must read in libxml2 with every text as
// typed. Every input is built in one folder, made once for the process.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "page_assembly_check.h"

namespace diarygen::fuzzing {
namespace {

std::string folder;  // a fresh temporary folder, the current one, holding the site

void remove_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// Made on the first input, once the temporary folder is the current one.
testing::assembly_folder& site_folder() {
  static testing::assembly_folder made;
  return made;
}

}  // namespace
}  // namespace diarygen::fuzzing

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace diarygen::fuzzing;
  std::string pattern = (std::filesystem::temp_directory_path() / "pages-fuzz-XXXXXX").string();
  FUZZ_REQUIRE(::mkdtemp(pattern.data()) != nullptr);
  folder = pattern;
  FUZZ_REQUIRE(::chdir(folder.c_str()) == 0);
  std::atexit(remove_folder);
  // Every page written is reported; a failure waits for a line, which must not block.
  FUZZ_REQUIRE(std::freopen("/dev/null", "w", stdout) != nullptr);
  FUZZ_REQUIRE(std::freopen("/dev/null", "r", stdin) != nullptr);
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace diarygen::testing;
  using diarygen::fuzzing::site_folder;
  FuzzedDataProvider input(data, size);
  const site_case site = random_site_case(
      [&input](std::size_t n) { return input.ConsumeIntegralInRange<std::size_t>(0, n - 1); });
  const std::optional<std::string> difference = page_assembly_difference(site_folder(), site);
  if (difference) std::fprintf(stderr, "%s\n", difference->c_str());
  FUZZ_REQUIRE(!difference);
  const std::optional<std::string> fault = feed_reading_fault(site_folder(), site);
  if (fault) std::fprintf(stderr, "%s\n", fault->c_str());
  FUZZ_REQUIRE(!fault);
  return 0;
}
