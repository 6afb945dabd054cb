#include "entries/entry_parser.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "entries/entry_time.h"
#include "fs/basic_filesystem.h"
#include "fs/host_files.h"
#include "platform/codec.h"
#include "platform/file_replace.h"

namespace diarygen {

namespace {

// The lines of a text: each ends at LF, which is not part of it; a final LF ends the last line
// and does not start another.
class line_reader {
 public:
  explicit line_reader(const std::wstring& text) : text_(text) {}

  bool next(std::wstring_view& line) {
    if (position_ >= text_.size()) return false;
    std::size_t end = text_.find(L'\n', position_);
    if (end == std::wstring::npos) end = text_.size();
    line = std::wstring_view(text_).substr(position_, end - position_);
    position_ = end + 1;
    return true;
  }

  // The next line, or the empty text after the last one.
  std::wstring value() {
    std::wstring_view line;
    return next(line) ? std::wstring(line) : std::wstring();
  }

 private:
  const std::wstring& text_;
  std::size_t position_ = 0;
};

bool is_root(const path& p) { return p.text() == L"/"; }

// The source's components below the input folder, joined by "/", with the extension "html".
// Both paths are compared in their resolved form, so a folder spelled with a trailing "/" or a
// "." component still ends the walk; a source outside the folder keeps all its components.
std::wstring page_path(const path& input_folder, const path& source) {
  const path folder = filesystem::complete_path(input_folder);
  path current = filesystem::complete_path(source);
  // Resolved paths have no empty, "." or ".." components, so a source below the folder, as
  // every listed source is, gives what follows the folder's text.
  const std::wstring& base = folder.text();
  const std::wstring& full = current.text();
  const std::size_t start = is_root(folder) ? 1 : base.size() + 1;
  if (full.size() > start && full[start - 1] == L'/' && full.compare(0, base.size(), base) == 0) {
    return path(full.substr(start)).replace_extension(L"html").text();
  }
  std::wstring relative;
  while (current != folder && !current.empty() && !is_root(current)) {
    const std::size_t length = current.text().size();
    const path leaf = filesystem::split_leaf(current);
    relative = relative.empty() ? leaf.text() : leaf.text() + L"/" + relative;
    if (current.text().size() >= length) break;
  }
  return path(relative).replace_extension(L"html").text();
}

// A dangling link cannot be opened, like any unreadable file, and gives an entry without
// content; its time is that of the link itself, as its target has none.
std::int64_t default_entry_time(const path& source) {
  const std::int64_t seconds = filesystem::exists(source) ? filesystem::last_write_time(source)
                                                          : host::link_write_time(source);
  return supported_entry_time(seconds);
}

[[noreturn]] void throw_bad_syntax(std::wstring_view line, const path& source) {
  std::wstring message = L"bad syntax, what=";
  message += line;
  message += L", file=";
  message += source.text();
  throw message;
}

// The body is put together in its compact form as it is read: the entries of a run are many,
// and a wide copy of each body would only be made to be compacted.
void read_paragraph(line_reader& lines, entry& e, compact_text& body) {
  body.append(L"<p>");
  bool first = true;
  std::wstring_view line;
  while (lines.next(line) && line != L"%p") {
    if (e.rss.empty()) e.rss = strip_tags(std::wstring(line));
    if (!first) body.append(L"<br/>");
    body.append(line);
    first = false;
  }
  body.append(L"</p>");
}

void read_raw_block(line_reader& lines, compact_text& body) {
  std::wstring_view line;
  while (lines.next(line) && line != L"%") {
    body.append(line);
    body.append(L"\n");
  }
}

void read_directives(const std::wstring& text, const path& source, entry& e) {
  line_reader lines(text);
  compact_text body;
  std::wstring_view line;
  while (lines.next(line)) {
    if (line == L"%entry_name") {
      e.entry_name = lines.value();
    } else if (line == L"%entry_time") {
      parse_entry_time(e, lines.value());
    } else if (line == L"%entry_category") {
      add_category(e, lines.value());
    } else if (line == L"%title") {
      e.title = lines.value();
    } else if (line == L"%rss") {
      e.rss = lines.value();
    } else if (line == L"%p") {
      read_paragraph(lines, e, body);
    } else if (line == L"%") {
      read_raw_block(lines, body);
    } else {
      throw_bad_syntax(line, source);
    }
  }
  body.shrink_to_fit();
  e.entry_body = std::move(body);
}

// Removes the text from the first occurrence of opener to the last ">" after it, as the
// greedy pattern opener + ".*>" replaced everywhere does: once that match ends at the last
// ">", no later match can follow. Done by hand, as the pattern search backtracks over every
// opener of a long line without ">" and the library gives up on such lines.
void remove_greedy_span(std::wstring& line, std::wstring_view opener) {
  const std::size_t start = line.find(opener);
  if (start == std::wstring::npos) return;
  const std::size_t end = line.rfind(L'>');
  if (end == std::wstring::npos || end < start + opener.size()) return;
  line.erase(start, end - start + 1);
}

}  // namespace

std::wstring strip_tags(const std::wstring& line) {
  std::wstring stripped = line;
  remove_greedy_span(stripped, L"</");
  remove_greedy_span(stripped, L"<");
  return stripped;
}

entry parse_entry(const path& input_folder, const path& source) {
  entry e;
  e.entry_path = page_path(input_folder, source);
  // The time of the opened file is the one a look-up by name gives; only a file that cannot be
  // opened is looked up by name.
  std::optional<std::int64_t> modified;
  std::optional<file_bytes> bytes = read_file_bytes(source.text(), &modified);
  e.entry_time = modified ? supported_entry_time(*modified) : default_entry_time(source);
  if (!bytes) return e;
  const std::wstring text = text_from_disk(*bytes);
  bytes.reset();
  read_directives(text, source, e);
  return e;
}

}  // namespace diarygen
