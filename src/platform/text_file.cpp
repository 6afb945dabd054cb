#include "platform/text_file.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/codec.h"
#include "platform/console.h"
#include "platform/file_replace.h"
#include "platform/pieced_text.h"
#include "platform/run_status.h"

namespace diarygen {

namespace {

std::wstring up_to_nul(std::wstring text) {
  const size_t nul = text.find(L'\0');
  if (nul != std::wstring::npos) text.resize(nul);
  return text;
}

// The file's text as read_text_file would give it, without the message.
std::optional<std::wstring> read_text(const std::wstring& file_name) {
  const std::optional<std::string> bytes = read_file_bytes(file_name);
  if (!bytes) return std::nullopt;
  return up_to_nul(text_from_disk(*bytes));
}

void report_open_failure(const std::wstring& file_name, bool wait) {
  console_write(L"fail to open input file, " + file_name);
  if (wait) {
    console_wait_for_line();
  } else {
    console_write(L"\n");
  }
}

}  // namespace

void read_text_file(const std::wstring& file_name, std::wstring& text, bool wait_on_failure) {
  std::optional<std::wstring> content = read_text(file_name);
  if (!content) {
    report_open_failure(file_name, wait_on_failure);
    return;
  }
  text = std::move(*content);
}

namespace {

// write_text_file for a content given as consecutive views and its disk bytes.
void write_if_changed(const std::vector<std::wstring_view>& content, bool content_has_nul,
                      const std::string& new_bytes, const std::wstring& file_name, bool durable) {
  file_facts facts;
  const std::optional<std::string> old_bytes = read_file_bytes(file_name, nullptr, &facts);
  bool equal;
  if (!old_bytes) {
    report_open_failure(file_name, false);
    equal = std::all_of(content.begin(), content.end(),
                        [](std::wstring_view piece) { return piece.empty(); });
  } else {
    // Equal bytes mean equal text unless content itself holds a NUL (the read text stops there);
    // other bytes can still be the same text (LF-only line ends), so decode only then.
    equal = (*old_bytes == new_bytes && !content_has_nul) || disk_text_equals(*old_bytes, content);
  }
  if (equal) {
    console_write(L"skip " + file_name + L"\n");
    return;
  }
  replace_file_reporting(file_name, new_bytes, durable, L"write ", L"fail to open output file, ",
                         &facts);
}

}  // namespace

void write_text_file(const std::wstring& content, const std::wstring& file_name, bool durable) {
  write_if_changed({content}, content.find(L'\0') != std::wstring::npos, text_to_disk(content),
                   file_name, durable);
}

void write_text_file(const pieced_text& content, const std::wstring& file_name) {
  write_if_changed(content.views(), content.has_nul(), content.disk_bytes(), file_name, false);
}

void replace_file_reporting(const std::wstring& file_name, const std::string& bytes, bool durable,
                            const std::wstring& written_prefix,
                            const std::wstring& open_failure_prefix, const file_facts* facts) {
  switch (replace_file(file_name, bytes, durable, facts)) {
    case replace_result::written:
      console_write(written_prefix + file_name + L"\n");
      break;
    case replace_result::open_failed:
      console_write(open_failure_prefix + file_name);
      console_wait_for_line();
      // The run goes on, but the file it was to write is not there: it must not end as a success.
      mark_run_failed();
      break;
    case replace_result::write_failed:
      console_write(L"fail to write output file, " + file_name);
      console_wait_for_line();
      mark_run_failed();
      break;
  }
}

}  // namespace diarygen
