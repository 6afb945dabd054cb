#include "host/text_file.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "host/console.h"
#include "host/file_replace.h"
#include "host/run_status.h"
#include "text/codec.h"

namespace diarygen {

namespace {

std::wstring up_to_nul(std::wstring text) {
  const size_t nul = text.find(L'\0');
  if (nul != std::wstring::npos) text.resize(nul);
  return text;
}

// The file's text as read_text_file would give it, without the message.
std::optional<std::wstring> read_text(const std::wstring& file_name) {
  const std::optional<file_bytes> bytes = read_file_bytes(file_name);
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

bool same_bytes(std::string_view bytes, const std::vector<std::string_view>& pieces) {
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

// True when old_bytes read as text equal the content. Equal bytes mean equal text unless the
// content itself holds a NUL (the read text stops there); other bytes can still be the same
// text (LF-only line ends), so the old bytes are then decoded, though not those of the leading
// pieces they hold unchanged and that read back as their text. A piece ending in CR is decoded
// all the same, as an LF after it in the old bytes would join it.
bool same_text(std::string_view old_bytes, const text_in_pieces& content) {
  if (same_bytes(old_bytes, content.bytes) && !content.has_nul) return true;
  size_t first = 0;
  size_t at = 0;
  if (content.piece_reads_back) {
    while (first < content.bytes.size()) {
      const std::string_view piece = content.bytes[first];
      if (old_bytes.size() - at < piece.size() || old_bytes.compare(at, piece.size(), piece) != 0 ||
          !content.piece_reads_back(first)) {
        break;
      }
      at += piece.size();
      ++first;
    }
    while (at > 0 && old_bytes[at - 1] == '\r') at -= content.bytes[--first].size();
  }
  std::vector<std::wstring_view> rest;
  for (size_t i = first; i < content.bytes.size(); ++i) rest.push_back(content.text(i));
  return disk_text_equals(old_bytes.substr(at), rest);
}

void write_if_changed(const text_in_pieces& content, const std::wstring& file_name, bool durable) {
  file_facts facts;
  const std::optional<file_bytes> old_bytes = read_file_bytes(file_name, nullptr, &facts);
  bool equal;
  if (!old_bytes) {
    report_open_failure(file_name, false);
    // A piece's bytes are empty when its text is.
    equal = std::all_of(content.bytes.begin(), content.bytes.end(),
                        [](std::string_view piece) { return piece.empty(); });
  } else {
    equal = same_text(*old_bytes, content);
  }
  if (equal) {
    console_write(L"skip " + file_name + L"\n");
    return;
  }
  report_replacement(replace_file(file_name, content.bytes, durable, &facts), file_name, L"write ",
                     L"fail to open output file, ");
}

}  // namespace

void write_text_file(const std::wstring& content, const std::wstring& file_name, bool durable) {
  const std::string bytes = text_to_disk(content);
  write_if_changed({{bytes},
                    [&content](size_t) { return std::wstring_view(content); },
                    content.find(L'\0') != std::wstring::npos,
                    nullptr},
                   file_name, durable);
}

void write_text_file(const text_in_pieces& content, const std::wstring& file_name) {
  write_if_changed(content, file_name, false);
}

void replace_file_reporting(const std::wstring& file_name, const std::string& bytes, bool durable,
                            const std::wstring& written_prefix,
                            const std::wstring& open_failure_prefix, const file_facts* facts) {
  report_replacement(replace_file(file_name, bytes, durable, facts), file_name, written_prefix,
                     open_failure_prefix);
}

}  // namespace diarygen
