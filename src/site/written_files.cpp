#include "site/written_files.h"

#include <cstddef>
#include <utility>

#include "site/page_address.h"
#include "text/file_name.h"
#include "text/utf8.h"

namespace diarygen {

namespace {

const char kFormatLine[] = "diarygen-files 1";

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

}  // namespace

void written_files::add(const std::wstring& file_name) {
  if (file_name.size() <= out_.size() || file_name.compare(0, out_.size(), out_) != 0 ||
      file_name[out_.size()] != L'/') {
    return;
  }
  const std::wstring address = file_name.substr(out_.size() + 1);
  if (stays_below_output(address)) lines_.insert(line_of(address));
}

void written_files::add_from(const written_files& other,
                             const std::function<bool(const std::wstring&)>& keep) {
  for (const std::string& line : other.lines_) {
    if (keep(from_file_name(*unescaped(line)))) lines_.insert(line);
  }
}

bool written_files::holds(const std::wstring& address) const {
  return lines_.count(line_of(address)) != 0;
}

std::vector<std::wstring> written_files::addresses() const {
  std::vector<std::wstring> addresses;
  addresses.reserve(lines_.size());
  for (const std::string& line : lines_) addresses.push_back(from_file_name(*unescaped(line)));
  return addresses;
}

std::string written_files::bytes() const {
  size_t size = sizeof kFormatLine;
  for (const std::string& line : lines_) size += line.size() + 1;
  std::string bytes;
  bytes.reserve(size);
  bytes += kFormatLine;
  bytes += '\n';
  for (const std::string& line : lines_) {
    bytes += line;
    bytes += '\n';
  }
  return bytes;
}

std::optional<written_files> written_files::from_bytes(std::wstring out, std::string_view bytes) {
  const std::string_view format = kFormatLine;
  if (bytes.size() <= format.size() || bytes.substr(0, format.size()) != format ||
      bytes[format.size()] != '\n') {
    return std::nullopt;
  }
  written_files list(std::move(out));
  size_t start = format.size() + 1;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(start, end - start);
    const std::optional<std::string> name = unescaped(line);
    // A list changed by hand must not lead the removal out of the output folder.
    if (!name || !stays_below_output(from_file_name(*name))) return std::nullopt;
    // Read back as it would be written, so that two spellings of one name are one line.
    list.lines_.insert(escaped(*name));
    start = end + 1;
  }
  return list;
}

last_written_files read_written_files(reporter& report, const std::wstring& out) {
  last_written_files last;
  const std::wstring name = written_files(out).list_name();
  file_bytes bytes;
  const status read = read_file_bytes(name, bytes);
  if (read.ok()) {
    last.bytes = bytes;
  } else if (!read.missing()) {
    report.read_failed(name, read);
    last.may_replace = false;
  }
  return last;
}

std::optional<written_files> list_of(reporter& report, const std::wstring& out,
                                     const last_written_files& last) {
  if (!last.bytes) return std::nullopt;
  std::optional<written_files> list = written_files::from_bytes(out, last.bytes->view());
  if (!list) {
    report.line(L"warning: " + written_files(out).list_name() +
                L" is no list of written files that this diarygen reads: nothing is removed, and"
                L" a new list is begun");
  }
  return list;
}

void save_written_files(file_access& files, reporter& report, const written_files& list,
                        const last_written_files& last) {
  if (!last.may_replace) return;
  const std::string bytes = list.bytes();
  if (last.bytes && *last.bytes == bytes) return;
  report.own_file_written(list.list_name(), files.replace(list.list_name(), bytes, true));
}

}  // namespace diarygen
