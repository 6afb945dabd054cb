#include "host/reporter.h"

namespace diarygen {

std::wstring undecodable_message(const std::wstring& file_name, size_t line) {
  return L"bad encoding, line=" + std::to_wstring(line) + L", file=" + file_name;
}

void reporter::read_failed(const std::wstring& file_name, const status&) {
  const std::wstring message = L"fail to open input file, " + file_name;
  out_.write(message);
  failures_ += message + L"\n";
  out_.wait_after_message();
}

void reporter::undecodable(const std::wstring& file_name, size_t line) {
  failure(undecodable_message(file_name, line));
}

void reporter::text_written(const std::wstring& file_name, const write_outcome& outcome) {
  // A page is looked for before it is compared; a missing one is told but not waited for.
  if (!outcome.read.ok() && tells_all()) {
    out_.write(L"fail to open input file, " + file_name + L"\n");
  }
  if (outcome.skipped) {
    if (tells_all()) out_.write(L"skip " + file_name + L"\n");
  } else if (outcome.written.ok()) {
    if (tells_all()) out_.write(L"write " + file_name + L"\n");
  } else {
    replace_failed(L"fail to open output file, ", file_name, outcome.written);
  }
}

void reporter::utf8_written(const std::wstring& file_name, const status& written) {
  if (written.ok()) {
    if (tells_all()) out_.write(L"write utf8 " + file_name + L"\n");
  } else {
    replace_failed(L"fail to open output file (utf8), ", file_name, written);
  }
}

void reporter::refused(const std::wstring& file_name) {
  replace_failed(L"fail to open output file, ", file_name, status::open_failure(EINVAL));
}

void reporter::run_ended(const run_error& error) {
  for (const std::wstring& text : error.lines()) failure(text);
}

void reporter::line(std::wstring_view text) {
  out_.write(text);
  out_.write_narrow("\n");
}

void reporter::line_narrow(std::string_view bytes) {
  out_.write_narrow(bytes);
  out_.write_narrow("\n");
}

void reporter::replace_failed(const std::wstring& open_failure_prefix,
                              const std::wstring& file_name, const status& written) {
  const std::wstring message =
      (written.write_failed() ? std::wstring(L"fail to write output file, ")
                              : open_failure_prefix) +
      file_name;
  out_.write(message);
  failures_ += message + L"\n";
  out_.wait_after_message();
}

void reporter::failure(const std::wstring& text) {
  line(text);
  failures_ += text + L"\n";
}

}  // namespace diarygen
