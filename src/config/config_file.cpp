#include "config/config_file.h"

#include "config/white_space.h"
#include "host/file_read.h"
#include "host/text_file.h"
#include "text/run_error.h"

namespace diarygen {

config_file config_file::read(reporter& report) {
  file_bytes bytes;
  const status read = read_file_bytes(kConfigFileName, bytes);
  if (!read.ok()) {
    config_file config;
    config.read_ = false;
    report.read_failed(kConfigFileName, read);
    return config;
  }
  return of_bytes(bytes);
}

namespace {

// The encoding the value of <encoding> names: "utf-8" or "cp932", in any case, with white space
// around it.
text_encoding named_encoding(const std::wstring& value) {
  size_t begin = 0;
  size_t end = value.size();
  while (begin < end && is_white_space(value[begin])) ++begin;
  while (end > begin && is_white_space(value[end - 1])) --end;
  std::wstring name = value.substr(begin, end - begin);
  for (wchar_t& c : name) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  if (name == L"utf-8") return text_encoding::utf8;
  if (name == L"cp932") return text_encoding::cp932;
  throw run_error(L"unknown encoding, what=" + value + L", file=" + kConfigFileName,
                  kConfigFileName + L": <" + kEncodingSetting +
                      L"> names the encoding of the site's files: utf-8 or cp932");
}

}  // namespace

void config_file::parse(const std::wstring& text) {
  // A text that does not parse leaves the tree empty, and the first setting looked up reports it.
  tree_ = basic_xml();
  failure_.reset();
  config_parser parser;
  if (!parser.parse(text, tree_)) failure_ = parser.failure();
}

config_file config_file::of_bytes(std::string_view bytes) {
  config_file config;
  config.bytes_ = std::string(bytes);
  // Its markup is ASCII, which reads the same in both encodings and is never part of a character
  // read in the other: the setting is found whichever the file was first read in.
  file_text text = read_text(bytes, std::nullopt);
  config.parse(text.text);
  if (const basic_xml* named = config.tree_.find_child(kEncodingSetting)) {
    config.site_encoding_ = named_encoding(named->text);
    file_text in_named = read_text(bytes, config.site_encoding_);
    if (in_named.encoding != text.encoding) {
      text = std::move(in_named);
      config.parse(text.text);
    }
  }
  if (text.bad_line) throw run_error(undecodable_message(kConfigFileName, *text.bad_line));
  config.encoding_ = text.encoding;
  return config;
}

const std::wstring* config_file::optional_setting(const std::wstring& key) const {
  const basic_xml* found = tree_.find_child(key);
  return found != nullptr ? &found->text : nullptr;
}

value_reading config_file::value_reading_of(reporter& report) const {
  const std::wstring* formats = optional_setting(L"formats");
  if (formats == nullptr || *formats == L"read") return value_reading::formats;
  if (*formats == L"off") return value_reading::as_written;
  report.line(L"warning: " + kConfigFileName + L": <formats>" + *formats +
              L"</formats> is neither read nor off: values are read as formats");
  return value_reading::formats;
}

const basic_xml& config_file::element(const std::wstring& key) const {
  if (const basic_xml* found = tree_.find_child(key)) return *found;
  std::wstring why;
  if (!read_) {
    why = kConfigFileName +
          L": not read, so there are no settings (run diarygen in a site folder, or give one with"
          L" -C DIR)";
  } else if (failure_) {
    why = kConfigFileName + L":" + std::to_wstring(failure_->line) + L": not well formed: " +
          failure_->what;
  } else {
    why = kConfigFileName + L": no <" + key + L"> setting";
  }
  throw run_error(kMissingChildMessage, why);
}

}  // namespace diarygen
