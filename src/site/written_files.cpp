#include "site/written_files.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstddef>
#include <string>
#include <utility>

#include "host/job_threads.h"
#include "site/page_address.h"
#include "text/file_name.h"
#include "text/utf8.h"

namespace diarygen {

namespace {

const char kFormatLine[] = "diarygen-files 1";
const char kRecordsFormatLine[] = "diarygen-files 2";

const char kHexDigits[] = "0123456789abcdef";

// The system's name bytes of an address as a line of the list.
std::string escaped(const std::string& name) {
  std::string line;
  line.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const unsigned char byte = static_cast<unsigned char>(name[i]);
    char32_t code = 0;
    const size_t length = byte < 0x80 ? 1 : utf8_sequence_at(name, i, code);
    if (byte == '\\') {
      line += "\\\\";
    } else if (byte < 0x20 || byte == 0x7f || length == 0) {
      line += "\\x";
      line += kHexDigits[byte >> 4];
      line += kHexDigits[byte & 0xf];
    } else {
      line.append(name, i, length);
      i += length;
      continue;
    }
    ++i;
  }
  return line;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The name bytes a line of the list stands for; nothing for a line no list holds.
std::optional<std::string> unescaped(std::string_view line) {
  std::string name;
  name.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(line[i]);
    if (byte < 0x20 || byte == 0x7f) return std::nullopt;
    if (byte != '\\') {
      name += line[i];
      continue;
    }
    if (i + 1 < line.size() && line[i + 1] == '\\') {
      name += '\\';
      ++i;
      continue;
    }
    if (i + 3 >= line.size() || line[i + 1] != 'x') return std::nullopt;
    const int high = hex_value(line[i + 2]);
    const int low = hex_value(line[i + 3]);
    if (high < 0 || low < 0) return std::nullopt;
    name += static_cast<char>(high * 16 + low);
    i += 3;
  }
  return name;
}

// The line of the list for address.
std::string line_of(const std::wstring& address) { return escaped(to_file_name(address)); }

// Appends the decimal digits of number and a tab to out.
template <class Number>
void append_field(Number number, std::string& out) {
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, end.ptr);
  out += '\t';
}

// Appends the fields of a record, after the name's tab, to out.
void append_record_fields(const std::optional<file_record>& record, std::string& out) {
  if (!record) {
    out += '-';
    return;
  }
  const file_stamp& s = record->stamp;
  append_field(s.size, out);
  append_field(s.modified_ns, out);
  append_field(s.changed_ns, out);
  append_field(s.inode, out);
  out += record->hash;
}

// A decimal number of at most 19 digits, the whole of text.
template <class Number>
bool read_number(std::string_view text, Number& value) {
  if (text.empty() || text.size() > 19) return false;
  std::uint64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  value = static_cast<Number>(n);
  return true;
}

bool is_hash(std::string_view text) {
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The record of a line's fields; false for fields no list holds.
bool read_record(std::string_view fields, std::optional<file_record>& record) {
  if (fields == "-") return true;
  std::string_view parts[5];
  for (size_t i = 0; i < 5; ++i) {
    const size_t tab = fields.find('\t');
    if ((tab == std::string_view::npos) != (i == 4)) return false;
    parts[i] = fields.substr(0, tab);
    if (tab != std::string_view::npos) fields.remove_prefix(tab + 1);
  }
  file_record r;
  if (!read_number(parts[0], r.stamp.size) || !read_number(parts[1], r.stamp.modified_ns) ||
      !read_number(parts[2], r.stamp.changed_ns) || !read_number(parts[3], r.stamp.inode) ||
      !is_hash(parts[4])) {
    return false;
  }
  r.hash = std::string(parts[4]);
  record = std::move(r);
  return true;
}

// A line of a list as it is kept: its name, escaped, and its record.
using list_line = std::pair<std::string, std::optional<file_record>>;

// How much of a list one thread reads: enough that handing out the parts costs little beside
// reading them.
constexpr size_t kListBytesPerJob = 1 << 16;

// text cut into parts of whole lines of about part_size bytes each.
std::vector<std::string_view> parts_of_lines(std::string_view text, size_t part_size) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start < text.size()) {
    const size_t line_end = text.find('\n', std::min(text.size(), start + part_size));
    const size_t end = line_end == std::string_view::npos ? text.size() : line_end + 1;
    parts.push_back(text.substr(start, end - start));
    start = end;
  }
  return parts;
}

// Appends to lines the lines of text, each ended by LF but perhaps the last, as a list of its
// kind (with records or without) holds them; false when one is no such line, or names a path
// that leads out of the output folder.
bool read_lines(std::string_view text, bool with_records, std::vector<list_line>& lines) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    std::optional<file_record> record;
    if (with_records) {
      const size_t tab = line.find('\t');
      if (tab == std::string_view::npos || !read_record(line.substr(tab + 1), record)) {
        return false;
      }
      line = line.substr(0, tab);
    }
    const std::optional<std::string> name = unescaped(line);
    // A list changed by hand must not lead the removal out of the output folder.
    if (!name || !stays_below_output(from_file_name(*name))) return false;
    // Read back as it would be written, so that two spellings of one name are one line.
    lines.emplace_back(escaped(*name), std::move(record));
    start = end + 1;
  }
  return true;
}

}  // namespace

void written_files::add(const std::wstring& file_name, std::optional<file_record> record) {
  if (std::optional<std::string> line = line_of_file(file_name)) {
    add_line(std::move(*line), std::move(record));
  }
}

std::optional<std::string> written_files::line_of_file(const std::wstring& file_name) const {
  if (file_name.size() <= out_.size() || file_name.compare(0, out_.size(), out_) != 0 ||
      file_name[out_.size()] != L'/') {
    return std::nullopt;
  }
  const std::wstring address = file_name.substr(out_.size() + 1);
  if (!stays_below_output(address)) return std::nullopt;
  return line_of(address);
}

void written_files::add_line(std::string line, std::optional<file_record> record) {
  // A run makes the entry pages newest first, their lines most often before every line so far:
  // each is put in at the front at once, rather than searched for down the whole list.
  const auto hint = !lines_.empty() && line < lines_.begin()->first ? lines_.begin() : lines_.end();
  lines_.insert_or_assign(hint, std::move(line), std::move(record));
}

void written_files::add_from(const written_files& other,
                             const std::function<bool(const std::wstring&)>& keep) {
  for (const auto& [line, record] : other.lines_) {
    if (keep(from_file_name(*unescaped(line)))) lines_[line] = record;
  }
}

bool written_files::holds(const std::wstring& address) const {
  return lines_.count(line_of(address)) != 0;
}

bool written_files::holds_below(const std::wstring& folder) const {
  // A line escapes each character on its own, so the lines below a folder start with its line.
  const std::string prefix = folder.empty() ? std::string() : line_of(folder + L"/");
  const auto first = lines_.lower_bound(prefix);
  return first != lines_.end() && first->first.compare(0, prefix.size(), prefix) == 0;
}

const file_record* written_files::record_of(const std::wstring& file_name) const {
  if (file_name.size() <= out_.size() || file_name.compare(0, out_.size(), out_) != 0 ||
      file_name[out_.size()] != L'/') {
    return nullptr;
  }
  const auto found = lines_.find(line_of(file_name.substr(out_.size() + 1)));
  if (found == lines_.end() || !found->second) return nullptr;
  const file_stamp& stamp = found->second->stamp;
  if (stamp.modified_ns >= written_at_ns_ || stamp.changed_ns >= written_at_ns_) return nullptr;
  return &*found->second;
}

bool written_files::trusts_every_record() const {
  return std::all_of(lines_.begin(), lines_.end(), [this](const auto& entry) {
    return !entry.second || (entry.second->stamp.modified_ns < written_at_ns_ &&
                             entry.second->stamp.changed_ns < written_at_ns_);
  });
}

std::vector<std::wstring> written_files::addresses_not_in(const written_files& other) const {
  std::vector<std::wstring> missing;
  // Both lists are in the order of their lines: one pass over each.
  auto theirs = other.lines_.begin();
  for (const auto& entry : lines_) {
    while (theirs != other.lines_.end() && theirs->first < entry.first) ++theirs;
    if (theirs == other.lines_.end() || theirs->first != entry.first) {
      missing.push_back(from_file_name(*unescaped(entry.first)));
    }
  }
  return missing;
}

std::string written_files::bytes() const {
  const bool with_records = std::any_of(lines_.begin(), lines_.end(),
                                        [](const auto& entry) { return entry.second.has_value(); });
  // Room for every line at once: the list of a large site is a megabyte or more.
  const size_t record_bytes = with_records ? 4 * 21 + 64 : 0;  // at most, but for long hashes
  size_t size = 0;
  for (const auto& entry : lines_) size += entry.first.size() + 1 + record_bytes;
  std::string bytes;
  bytes.reserve(std::string_view(kRecordsFormatLine).size() + 1 + size);
  bytes = with_records ? kRecordsFormatLine : kFormatLine;
  bytes += '\n';
  for (const auto& [line, record] : lines_) {
    bytes += line;
    if (with_records) {
      bytes += '\t';
      append_record_fields(record, bytes);
    }
    bytes += '\n';
  }
  return bytes;
}

std::optional<written_files> written_files::from_bytes(std::wstring out, std::string_view bytes,
                                                       std::int64_t written_at_ns,
                                                       job_threads& threads) {
  const auto starts_list = [bytes](std::string_view format) {
    return bytes.size() > format.size() && bytes.substr(0, format.size()) == format &&
           bytes[format.size()] == '\n';
  };
  const bool with_records = starts_list(kRecordsFormatLine);
  if (!with_records && !starts_list(kFormatLine)) return std::nullopt;
  const std::string_view format = kFormatLine;
  // A long list is read in parts on the threads, and its lines then taken in their order.
  const std::vector<std::string_view> parts =
      parts_of_lines(bytes.substr(format.size() + 1), kListBytesPerJob);
  std::vector<std::vector<list_line>> read(parts.size());
  std::atomic<bool> failed{false};
  run_throwing_jobs(parts.size(), threads, [&](size_t i, const std::atomic<bool>&) {
    if (!failed && !read_lines(parts[i], with_records, read[i])) failed = true;
  });
  if (failed) return std::nullopt;
  written_files list(std::move(out));
  list.written_at_ns_ = written_at_ns;
  for (std::vector<list_line>& lines : read) {
    // Written in sorted order, each line goes at the end; of two spellings of one name the later
    // stays, as it would in a list read line by line.
    for (auto& [line, record] : lines) {
      list.lines_.insert_or_assign(list.lines_.end(), std::move(line), std::move(record));
    }
  }
  return list;
}

last_written_files read_written_files(reporter& report, const std::wstring& out) {
  last_written_files last;
  const std::wstring name = written_files(out).list_name();
  file_bytes bytes;
  file_facts facts;
  const status read = read_file_bytes(name, bytes, &facts);
  if (read.ok()) {
    last.bytes = bytes;
    last.stamp = facts.stamp;
  } else if (!read.missing()) {
    report.read_failed(name, read);
    last.may_replace = false;
  }
  return last;
}

std::optional<written_files> list_of(const std::wstring& out, const last_written_files& last,
                                     job_threads& threads) {
  if (!last.bytes) return std::nullopt;
  return written_files::from_bytes(out, last.bytes->view(),
                                   last.stamp ? last.stamp->modified_ns : 0, threads);
}

void warn_of_unread_list(reporter& report, const std::wstring& out) {
  report.line(L"warning: " + written_files(out).list_name() +
              L" is no list of written files that this diarygen reads: nothing is removed, and"
              L" a new list is begun");
}

void save_written_files(file_access& files, reporter& report, const written_files& list,
                        const std::string& bytes, const last_written_files& last, bool restamp) {
  if (!last.may_replace) return;
  if (last.bytes && *last.bytes == bytes && !restamp) return;
  report.own_file_written(list.list_name(), files.replace(list.list_name(), bytes, true));
}

}  // namespace diarygen
