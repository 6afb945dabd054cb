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

}  // namespace

void written_files::add(const std::wstring& file_name) {
  const std::wstring prefix = out_ + L"/";
  if (file_name.compare(0, prefix.size(), prefix) != 0) return;
  std::wstring address = file_name.substr(prefix.size());
  if (stays_below_output(address)) addresses_.insert(std::move(address));
}

void written_files::add_from(const written_files& other,
                             const std::function<bool(const std::wstring&)>& keep) {
  for (const std::wstring& address : other.addresses_) {
    if (keep(address)) addresses_.insert(address);
  }
}

std::string written_files::bytes() const {
  std::string bytes = std::string(kFormatLine) + "\n";
  for (const std::wstring& address : addresses_) bytes += escaped(to_file_name(address)) + "\n";
  return bytes;
}

std::optional<written_files> written_files::from_bytes(std::wstring out, std::string_view bytes) {
  const std::string_view format = kFormatLine;
  if (bytes.substr(0, format.size() + 1) != std::string(kFormatLine) + "\n") return std::nullopt;
  written_files list(std::move(out));
  size_t start = format.size() + 1;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    const std::optional<std::string> name = unescaped(bytes.substr(start, end - start));
    if (!name) return std::nullopt;
    std::wstring address = from_file_name(*name);
    // A list changed by hand must not lead the removal out of the output folder.
    if (!stays_below_output(address)) return std::nullopt;
    list.addresses_.insert(std::move(address));
    start = end + 1;
  }
  return list;
}

last_written_files read_written_files(file_access& files, reporter& report,
                                      const std::wstring& out) {
  last_written_files last;
  const written_files empty(out);
  file_bytes bytes;
  const status read = files.read(empty.list_name(), bytes);
  if (!read.ok()) {
    if (!read.missing()) {
      report.read_failed(empty.list_name(), read);
      last.may_replace = false;
    }
    return last;
  }
  last.bytes = bytes;
  last.list = written_files::from_bytes(out, bytes.view());
  if (!last.list) {
    report.line(L"warning: " + empty.list_name() +
                L" is no list of written files that this diarygen reads: nothing is removed, and"
                L" a new list is begun");
  }
  return last;
}

void save_written_files(file_access& files, reporter& report, const written_files& list,
                        const last_written_files& last) {
  if (!last.may_replace) return;
  const std::string bytes = list.bytes();
  if (last.bytes && *last.bytes == bytes) return;
  report.own_file_written(list.list_name(), files.replace(list.list_name(), bytes, true));
}

}  // namespace diarygen
