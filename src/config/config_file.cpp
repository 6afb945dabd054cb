#include "config/config_file.h"

#include "host/text_file.h"
#include "text/run_error.h"

namespace diarygen {

config_file config_file::read(reporter& report) {
  config_file config;
  file_text text;
  const status read = read_text_file(kConfigFileName, text);
  if (!read.ok()) {
    config.read_ = false;
    report.read_failed(kConfigFileName, read);
    return config;
  }
  if (text.bad_line) throw run_error(undecodable_message(kConfigFileName, *text.bad_line));
  config.encoding_ = text.encoding;
  // A text that does not parse leaves the tree empty, and the first setting looked up reports it.
  config_parser parser;
  if (!parser.parse(text.text, config.tree_)) config.failure_ = parser.failure();
  return config;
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
