// The entry source parser on arbitrary file bytes: it either gives an entry or throws the syntax
// error, and the entry's path, time and categories keep their invariants. Bytes read as
// bytes give what their decoded text gives, in code page 932 and in UTF-8.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "entries/entry_parser.h"
#include "entries/entry_time.h"
#include "fuzz_support.h"
#include "host/console.h"
#include "host/reporter.h"
#include "text/codec.h"
#include "text/file_name.h"
#include "text/text_encoding.h"

namespace diarygen::fuzzing {
namespace {

std::string folder;  // a fresh temporary folder holding the one source file
std::string source;

void remove_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

void write_source(const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FUZZ_REQUIRE(fd >= 0);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    FUZZ_REQUIRE(n > 0);
    done += static_cast<std::size_t>(n);
  }
  FUZZ_REQUIRE(::close(fd) == 0);
}

void check_entry(const entry& e) {
  FUZZ_REQUIRE(e.entry_path == L"entry.html");
  FUZZ_REQUIRE(e.entry_time == supported_entry_time(e.entry_time));
  for (std::size_t i = 0; i < e.entry_category.size(); ++i) {
    for (std::size_t j = i + 1; j < e.entry_category.size(); ++j) {
      FUZZ_REQUIRE(e.entry_category[i] != e.entry_category[j]);
    }
  }
  FUZZ_REQUIRE(entry_date_suffix(e).size() == 8);
  FUZZ_REQUIRE(entry_time_text(e).size() == 25);
}

void check_syntax_error(const std::wstring& error) {
  const std::wstring prefix = L"bad syntax, what=";
  const std::wstring suffix = L", file=" + from_file_name(source);
  FUZZ_REQUIRE(error.compare(0, prefix.size(), prefix) == 0);
  FUZZ_REQUIRE(error.size() >= prefix.size() + suffix.size());
  FUZZ_REQUIRE(error.compare(error.size() - suffix.size(), suffix.size(), suffix) == 0);
}

// What reading gives: the entry's fields, or the error, as one text each.
struct read_result {
  std::vector<std::wstring> fields;
  std::string body_bytes;
};

template <typename Read>
read_result read_with(text_encoding encoding, Read read) {
  entry e;
  e.entry_body = encoded_text(encoding);
  read_result result;
  try {
    if (!read(e)) return result;
  } catch (const run_error& error) {
    result.fields = {L"error", error.message()};
    return result;
  }
  result.fields = {e.entry_body.str(),
                   e.entry_name,
                   e.title,
                   e.rss.str(),
                   std::to_wstring(e.entry_time),
                   e.entry_body.has_format() ? L"$" : L""};
  result.fields.insert(result.fields.end(), e.entry_category.begin(), e.entry_category.end());
  result.body_bytes = std::string(e.entry_body.bytes());
  return result;
}

void check_readers_agree(entry_reader& reader, reporter& report, local_time_reader& times,
                         const std::uint8_t* data, std::size_t size, text_encoding encoding) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const path file(from_file_name(source));
  const read_result from_bytes = read_with(encoding, [&](entry& e) {
    return reader.read_bytes(report, times, bytes, encoding, file, e);
  });
  if (from_bytes.fields.empty()) return;
  const read_result from_text = read_with(encoding, [&](entry& e) {
    reader.read_text(report, times, text_from_disk(bytes, encoding), file, e);
    return true;
  });
  FUZZ_REQUIRE(from_bytes.fields == from_text.fields);
  FUZZ_REQUIRE(from_bytes.body_bytes == from_text.body_bytes);
}

}  // namespace
}  // namespace diarygen::fuzzing

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace diarygen::fuzzing;
  std::string pattern = (std::filesystem::temp_directory_path() / "entry-fuzz-XXXXXX").string();
  FUZZ_REQUIRE(::mkdtemp(pattern.data()) != nullptr);
  folder = pattern;
  source = folder + "/entry.txt";
  std::atexit(remove_folder);
  // Time texts that are too short are reported on standard output, once per input.
  FUZZ_REQUIRE(std::freopen("/dev/null", "w", stdout) != nullptr);
  ::setenv("TZ", "JST-9", 1);
  ::tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace diarygen;
  using namespace diarygen::fuzzing;
  write_source(data, size);
  // A run of its own for each input; it never waits for a typed line.
  console terminal(false);
  reporter report(terminal);
  local_time_reader times;
  entry_reader reader{site_settings()};
  try {
    entry e;
    reader.parse(report, times, from_file_name(folder), from_file_name(source), e);
    check_entry(e);
  } catch (const run_error& error) {
    check_syntax_error(error.message());
  }
  for (const text_encoding encoding : {text_encoding::cp932, text_encoding::utf8}) {
    check_readers_agree(reader, report, times, data, size, encoding);
  }
  return 0;
}
