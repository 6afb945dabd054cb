#include "entries/entry_parser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entries/entry_time.h"
#include "fs/folders.h"
#include "fs/host_failure.h"
#include "host/file_read.h"
#include "host/file_system.h"
#include "text/codec.h"
#include "text/file_name.h"
#include "text/format_characters.h"
#include "text/plain_paths.h"
#include "text/text_encoding.h"

namespace diarygen {

namespace {

using namespace std::string_view_literals;  // directive lengths known when compiled

// The lines of a text in memory: each ends at LF, which is not part of it; a final LF ends the
// last line and does not start another.
class text_lines {
 public:
  explicit text_lines(const std::wstring& text) : text_(text) {}

  // Moves to the next line; false after the last.
  bool next() {
    if (position_ >= text_.size()) return false;
    std::size_t end = text_.find(L'\n', position_);
    if (end == std::wstring::npos) end = text_.size();
    line_ = std::wstring_view(text_).substr(position_, end - position_);
    position_ = end + 1;
    ++number_;
    return true;
  }
  // The current line's number, counted from 1.
  std::size_t number() const { return number_; }
  bool is(std::wstring_view directive) const { return line_ == directive; }
  std::wstring_view text() const { return line_; }
  void append_to(encoded_text& body) const { body.append(line_); }
  // True when every line after the current one is empty, or there is none.
  bool only_empty_lines_follow() const {
    return text_.find_first_not_of(L'\n', position_) == std::wstring::npos;
  }

 private:
  const std::wstring& text_;
  std::size_t position_ = 0;
  std::size_t number_ = 0;
  std::wstring_view line_;
};

// How many lines bytes holds, at most: lines are few to a file, and each is found at once.
std::size_t line_count(std::string_view bytes) {
  std::size_t count = 1;
  for (std::size_t lf = bytes.find('\n'); lf != std::string_view::npos;
       lf = bytes.find('\n', lf + 1)) {
    ++count;
  }
  return count;
}

// The same lines read from the bytes of a file in encoding whose every line round-trips
// (text_encoding.h): a line's text is then compared and taken into a body kept in that encoding
// as its bytes, decoding only the values.
class byte_lines {
 public:
  // Splits bytes into lines as text mode reads them (a CR before an LF goes with the line end).
  byte_lines(std::string_view bytes, text_encoding encoding) : encoding_(encoding) {
    lines_.reserve(line_count(bytes));
    std::size_t position = 0;
    while (position < bytes.size()) {
      std::size_t end = bytes.find('\n', position);
      std::string_view line = bytes.substr(
          position, end == std::string_view::npos ? std::string_view::npos : end - position);
      if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
      }
      const std::optional<round_trip_facts> facts = round_trip(line, encoding);
      if (!facts) {
        round_trips_ = false;
        return;
      }
      lines_.push_back({line, *facts});
      position = end == std::string_view::npos ? bytes.size() : end + 1;
    }
  }

  // Whether every line round-trips; the lines may be read only then.
  bool round_trips() const { return round_trips_; }
  std::size_t count() const { return lines_.size(); }

  bool next() {
    if (next_ >= lines_.size()) return false;
    line_ = lines_[next_++];
    return true;
  }
  std::size_t number() const { return next_; }
  // A directive is ASCII, which is its own bytes.
  bool is(std::wstring_view directive) const {
    return line_.bytes.size() == directive.size() &&
           std::equal(directive.begin(), directive.end(), line_.bytes.begin(),
                      [](wchar_t c, char byte) { return c == static_cast<unsigned char>(byte); });
  }
  std::wstring text() const { return text_from_disk(line_.bytes, encoding_); }
  void append_to(encoded_text& body) const { body.append_round_trip(line_.bytes, line_.facts); }
  bool only_empty_lines_follow() const {
    return std::all_of(lines_.begin() + static_cast<std::ptrdiff_t>(next_), lines_.end(),
                       [](const line& l) { return l.bytes.empty(); });
  }

 private:
  struct line {
    std::string_view bytes;
    round_trip_facts facts;
  };
  text_encoding encoding_;
  std::vector<line> lines_;
  std::size_t next_ = 0;
  line line_;
  bool round_trips_ = true;
};

// The next line's text, or the empty text after the last line.
template <typename Lines>
std::wstring next_value(Lines& lines) {
  return lines.next() ? std::wstring(lines.text()) : std::wstring();
}

// The source's components below the input folder, joined by "/", with the extension "html".
// Both paths are compared in their resolved form, so a folder spelled with a trailing "/" or a
// "." component still ends the walk; a source outside the folder keeps all its components.
std::wstring page_path(const path& input_folder, const path& source) {
  const path folder = fs::complete_path(input_folder);
  path current = fs::complete_path(source);
  // Resolved paths have no empty, "." or ".." components, so a source below the folder, as
  // every listed source is, gives what follows the folder's text.
  const std::wstring& base = folder.text();
  const std::wstring& full = current.text();
  const std::size_t start = folder.is_root() ? folder.text().size() : base.size() + 1;
  if (full.size() > start && full[start - 1] == L'/' && full.compare(0, base.size(), base) == 0) {
    return path(full.substr(start)).replace_extension(L"html").text();
  }
  std::wstring relative;
  while (current != folder && !current.empty() && !current.is_root()) {
    const std::size_t length = current.text().size();
    const path leaf = fs::split_leaf(current);
    relative = relative.empty() ? leaf.text() : leaf.text() + L"/" + relative;
    if (current.text().size() >= length) break;
  }
  return path(relative).replace_extension(L"html").text();
}

// A file that cannot be opened still has a time; a link whose target is missing has none, and
// the host's error, naming the link, ends the run.
std::int64_t default_entry_time(const path& source) {
  std::int64_t seconds = 0;
  fs::require_ok(host::last_write_time(source.text(), seconds), "cannot get the last write time",
                 source.text());
  return supported_entry_time(seconds);
}

[[noreturn]] void throw_bad_syntax(std::wstring_view line, std::size_t number, const path& source) {
  std::wstring message = L"bad syntax, what=";
  message += line;
  message += L", file=";
  message += source.text();
  throw run_error(std::move(message),
                  source.text() + L":" + std::to_wstring(number) +
                      (line.empty() ? L": an empty line" : L": not a directive") +
                      L"; here a line must be %entry_name, %entry_time, %entry_category, "
                      L"%title, %rss, %p or %");
}

// The body is put together in its disk form as it is read: the entries of a run are many, and a
// wide copy of each body would only be made to be encoded.
template <typename Lines>
void read_paragraph(Lines& lines, entry& e, encoded_text& body) {
  body.append(L"<p>");
  bool first = true;
  while (lines.next() && !lines.is(L"%p"sv)) {
    if (e.rss.empty()) e.rss = strip_tags(std::wstring(lines.text()));
    if (!first) body.append(L"<br/>");
    lines.append_to(body);
    first = false;
  }
  body.append(L"</p>");
}

template <typename Lines>
void read_raw_block(Lines& lines, encoded_text& body) {
  while (lines.next() && !lines.is(L"%"sv)) {
    lines.append_to(body);
    body.append(L"\n");
  }
}

template <typename Lines>
void read_directives(reporter& report, local_time_reader& times, Lines& lines, const path& source,
                     entry& e) {
  encoded_text& body = e.entry_body;
  while (lines.next()) {
    if (lines.is(L"%entry_name"sv)) {
      e.entry_name = next_value(lines);
    } else if (lines.is(L"%entry_time"sv)) {
      std::wstring text = next_value(lines);
      parse_entry_time(report, times, e, std::move(text), source.text(), lines.number());
    } else if (lines.is(L"%entry_category"sv)) {
      add_category(e, next_value(lines));
    } else if (lines.is(L"%title"sv)) {
      e.title = next_value(lines);
    } else if (lines.is(L"%rss"sv)) {
      e.rss = next_value(lines);
    } else if (lines.is(L"%p"sv)) {
      read_paragraph(lines, e, body);
    } else if (lines.is(L"%"sv)) {
      read_raw_block(lines, body);
    } else if (lines.is(L""sv) && lines.only_empty_lines_follow()) {
      break;  // empty lines at the end, as editors leave them, are nothing
    } else {
      throw_bad_syntax(lines.text(), lines.number(), source);
    }
  }
}

bool is_ascii_letter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// Where a tag of line that begins at line[at], a "<", ends (the index past it), or npos when no
// tag begins there. A tag is "<" or "</" followed by a letter, or "<!", or "<?", up to the ">"
// that is outside quoted attribute values, or up to the first ">" when a quote is left open on
// the line; a comment "<!--" runs to "-->". comment_end keeps where the last search for "-->"
// found it, and no tag begins after last_bracket, the line's last ">", so that a line is
// searched about once however many openers it holds.
size_t tag_end(std::wstring_view line, size_t at, size_t last_bracket, size_t& comment_end) {
  if (at > last_bracket) return std::wstring_view::npos;
  if (line.substr(at, 4) == L"<!--") {
    if (comment_end != std::wstring_view::npos && comment_end < at + 4) {
      comment_end = line.find(L"-->", at + 4);
    }
    return comment_end == std::wstring_view::npos ? comment_end : comment_end + 3;
  }
  size_t name = at + 1;
  if (line[name] == L'/') ++name;
  const bool markup = (name < line.size() && is_ascii_letter(line[name])) ||
                      (name == at + 1 && (line[name] == L'!' || line[name] == L'?'));
  if (!markup) return std::wstring_view::npos;
  wchar_t quote = 0;
  for (size_t i = name; i < line.size(); ++i) {
    if (quote != 0) {
      if (line[i] == quote) quote = 0;
    } else if (line[i] == L'"' || line[i] == L'\'') {
      quote = line[i];
    } else if (line[i] == L'>') {
      return i + 1;
    }
  }
  const size_t bracket = line.find(L'>', name);
  return bracket == std::wstring_view::npos ? bracket : bracket + 1;
}

}  // namespace

std::wstring strip_tags(const std::wstring& line) {
  const size_t last_bracket = line.rfind(L'>');
  if (last_bracket == std::wstring::npos) return line;
  std::wstring stripped;
  stripped.reserve(line.size());
  size_t comment_end = 0;
  size_t from = 0;  // the first character not yet copied
  for (size_t at = line.find(L'<'); at != std::wstring::npos; at = line.find(L'<', at + 1)) {
    const size_t end = tag_end(line, at, last_bracket, comment_end);
    if (end == std::wstring::npos) continue;
    stripped.append(line, from, at - from);
    from = end;
    at = end - 1;
  }
  stripped.append(line, from, std::wstring::npos);
  return stripped;
}

void entry_reader::read_text(reporter& report, local_time_reader& times, const std::wstring& text,
                             const path& source, entry& e) {
  text_lines lines(text);
  read_directives(report, times, lines, source, e);
}

bool entry_reader::read_bytes(reporter& report, local_time_reader& times, std::string_view bytes,
                              text_encoding encoding, const path& source, entry& e) {
  byte_lines lines(bytes, encoding);
  if (!lines.round_trips()) return false;
  // The body is put together in the entry itself, with room for the most it can take: its lines'
  // bytes, each line end becoming at most "<br/>" and each "%p" line "</p>".
  e.entry_body = encoded_text(encoding);
  e.entry_body.reserve(bytes.size() + 4 * lines.count() + 8);
  read_directives(report, times, lines, source, e);
  return true;
}

void entry_reader::parse(reporter& report, local_time_reader& times, const path& input_folder,
                         const path& source, entry& e) {
  e.entry_path = page_path(input_folder, source);
  // The time of the opened file is the one a look-up by name gives; only a file that cannot be
  // opened is looked up by name.
  file_bytes bytes;
  file_facts facts;
  const status read = read_file_bytes(source.text(), bytes, &facts);
  e.entry_time =
      facts.modified ? supported_entry_time(*facts.modified) : default_entry_time(source);
  // An entry that cannot be read would be published empty in its place, its page blanked.
  if (!read.ok()) {
    throw run_error(kOpenInputFailure + source.text(),
                    source.text() + L": " + from_file_name(read.reason()));
  }
  read_file_text(report, times, bytes, source, e);
  // The body was given room for the most it could take, and the run holds every entry's to its
  // end: what it did not take is freed.
  e.entry_body.shrink_to_fit();
}

void entry_reader::read_file_text(reporter& report, local_time_reader& times, file_bytes& bytes,
                                  const path& source, entry& e) {
  const text_encoding encoding = file_encoding(bytes, site_encoding_);
  if constexpr (!kPlainPaths) {
    const std::string_view text_bytes = bytes.view().substr(byte_order_mark(encoding).size());
    if (read_bytes(report, times, text_bytes, encoding, source, e)) {
      if (may_hold_formats(e)) {
        warn_of_formats(report, text_from_disk(text_bytes, encoding), source);
      }
      return;
    }
  }
  const file_text file = decode_site_file(bytes, site_encoding_, encoding);
  bytes = file_bytes();
  if (file.bad_line) {
    report.undecodable(source.text(), *file.bad_line);
    e.undecodable = true;
  }
  e.entry_body = encoded_text(encoding_to_keep(file.encoding));
  read_text(report, times, file.text, source, e);
  if (may_hold_formats(e)) warn_of_formats(report, file.text, source);
}

bool entry_reader::may_hold_formats(const entry& e) const {
  if (reading_ != value_reading::formats) return false;
  const auto holds = [](const std::wstring& text) { return holds_format_characters(text); };
  return e.entry_body.has_format() || holds(e.entry_name) || holds(e.title) ||
         e.rss.contains('$') || e.rss.contains('\\') ||
         std::any_of(e.entry_category.begin(), e.entry_category.end(), holds);
}

void entry_reader::warn_of_formats(reporter& report, const std::wstring& text, const path& source) {
  std::size_t first_line = 0;
  std::wstring_view first_word;
  std::size_t lines = 0;
  text_lines each(text);
  while (each.next()) {
    const std::wstring_view word = price_or_path_read_as_format(each.text());
    if (word.empty()) continue;
    if (lines++ == 0) {
      first_line = each.number();
      first_word = word;
    }
  }
  if (lines == 0) return;
  std::wstring warning = L"warning: " + source.text() + L":" + std::to_wstring(first_line) +
                         L": \"" + std::wstring(first_word) +
                         L"\" is read as a format and changes; write $$ for a \"$\" and two "
                         L"backslashes (yen signs) for one, or set <formats>off</formats> in "
                         L"config.txt";
  if (lines > 1) warning += L" (" + std::to_wstring(lines - 1) + L" more lines of this entry)";
  report.line(warning);
}

}  // namespace diarygen
