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

bool same_bytes(const std::string& bytes, const std::vector<std::string_view>& pieces) {
  size_t at = 0;
  for (const std::string_view piece : pieces) {
    if (bytes.size() - at < piece.size() || bytes.compare(at, piece.size(), piece) != 0) {
      return false;
    }
    at += piece.size();
  }
  return at == bytes.size();
}

void report_replacement(replace_result result, const std::wstring& file_name,
                        const std::wstring& written_prefix,
                        const std::wstring& open_failure_prefix) {
  switch (result) {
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

// write_text_file for a content given as consecutive views and its disk bytes in pieces.
void write_if_changed(const std::vector<std::wstring_view>& content, bool content_has_nul,
                      const std::vector<std::string_view>& new_bytes, const std::wstring& file_name,
                      bool durable) {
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
    equal = (same_bytes(*old_bytes, new_bytes) && !content_has_nul) ||
            disk_text_equals(*old_bytes, content);
  }
  if (equal) {
    console_write(L"skip " + file_name + L"\n");
    return;
  }
  report_replacement(replace_file(file_name, new_bytes, durable, &facts), file_name, L"write ",
                     L"fail to open output file, ");
}

}  // namespace

void write_text_file(const std::wstring& content, const std::wstring& file_name, bool durable) {
  const std::string bytes = text_to_disk(content);
  write_if_changed({content}, content.find(L'\0') != std::wstring::npos, {bytes}, file_name,
                   durable);
}

void write_text_file(const pieced_text& content, const std::wstring& file_name) {
  std::string storage;
  write_if_changed(content.views(), content.has_nul(), content.disk_pieces(storage), file_name,
                   false);
}

void replace_file_reporting(const std::wstring& file_name, const std::string& bytes, bool durable,
                            const std::wstring& written_prefix,
                            const std::wstring& open_failure_prefix, const file_facts* facts) {
  report_replacement(replace_file(file_name, bytes, durable, facts), file_name, written_prefix,
                     open_failure_prefix);
}

}  // namespace diarygen
