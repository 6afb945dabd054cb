#include "config/config_file.h"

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

config_file config_file::of_bytes(std::string_view bytes) {
  config_file config;
  config.bytes_ = std::string(bytes);
  const file_text text = read_text(bytes);
  if (text.bad_line) throw run_error(undecodable_message(kConfigFileName, *text.bad_line));
  config.encoding_ = text.encoding;
  // A text that does not parse leaves the tree empty, and the first setting looked up reports it.
  config_parser parser;
  if (!parser.parse(text.text, config.tree_)) config.failure_ = parser.failure();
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
