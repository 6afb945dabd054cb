#include "host/reporter.h"

namespace diarygen {

std::wstring undecodable_message(const std::wstring& file_name, size_t line) {
  return L"bad encoding, line=" + std::to_wstring(line) + L", file=" + file_name;
}

void reporter::read_failed(const std::wstring& file_name) {
  out_.write(L"fail to open input file, " + file_name);
  failures_ += L"fail to open input file, " + file_name + L"\n";
  out_.wait_after_message();
}

void reporter::template_unreadable(const std::wstring& file_name) {
  read_failed(file_name);
  failed_ = true;
}

void reporter::undecodable(const std::wstring& file_name, size_t line) {
  this->line(undecodable_message(file_name, line));
  failed_ = true;
}

void reporter::text_written(const std::wstring& file_name, const write_outcome& outcome) {
  // A page is looked for before it is compared; a missing one is told but not waited for.
  if (outcome.unreadable && tells_all()) {
    out_.write(L"fail to open input file, " + file_name + L"\n");
  }
  if (outcome.skipped) {
    if (tells_all()) out_.write(L"skip " + file_name + L"\n");
  } else if (outcome.result == replace_result::written) {
    if (tells_all()) out_.write(L"write " + file_name + L"\n");
  } else {
    replace_failed(L"fail to open output file, ", file_name, outcome.result);
  }
}

void reporter::utf8_written(const std::wstring& file_name, replace_result result) {
  if (result == replace_result::written) {
    if (tells_all()) out_.write(L"write utf8 " + file_name + L"\n");
  } else {
    replace_failed(L"fail to open output file (utf8), ", file_name, result);
  }
}

void reporter::refused(const std::wstring& file_name) {
  replace_failed(L"fail to open output file, ", file_name, replace_result::open_failed);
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
                              const std::wstring& file_name, replace_result result) {
  const std::wstring message =
      (result == replace_result::open_failed ? open_failure_prefix
                                             : std::wstring(L"fail to write output file, ")) +
      file_name;
  out_.write(message);
  failures_ += message + L"\n";
  out_.wait_after_message();
  failed_ = true;
}

}  // namespace diarygen
