// config.txt as a run reads it: its markup tree, the encoding it was read in, and how reading it
// went, so that a setting that is missing is reported with why it is missing.
#ifndef DIARYGEN_CONFIG_CONFIG_FILE_H_
#define DIARYGEN_CONFIG_CONFIG_FILE_H_

#include <optional>
#include <string>
#include <string_view>

#include "config/basic_xml.h"
#include "config/config_parser.h"
#include "host/reporter.h"
#include "text/format_characters.h"
#include "text/text_encoding.h"

namespace diarygen {

// The setting that names the encoding of the site's files.
inline const std::wstring kEncodingSetting = L"encoding";

class config_file {
 public:
  // Reads and parses config.txt of the current folder: in the encoding its bytes show
  // (file_encoding), or in the one its <encoding> setting names ("utf-8" or "cp932") unless it
  // begins with the byte-order mark. One that cannot be read is reported (as read_failed) and has
  // no settings; one that does not parse has none either. Throws run_error when its bytes decode
  // in neither encoding (written back, it would lose for good what did not decode), when
  // <encoding> names another encoding, or when a closing tag names another element than its
  // opening tag.
  static config_file read(reporter& report);
  // config.txt of bytes, as read parses them.
  static config_file of_bytes(std::string_view bytes);

  // A config.txt of the tree, read in encoding.
  explicit config_file(basic_xml tree, text_encoding encoding = text_encoding::cp932)
      : tree_(std::move(tree)), encoding_(encoding) {}

  // The element key of the root, holding its value as text exactly as written (blanks, line
  // breaks and escape backslashes included). Throws run_error "basic_xml<CharT> search string
  // not found" with a line that says why it is missing when there is none.
  const basic_xml& element(const std::wstring& key) const;
  const std::wstring& setting(const std::wstring& key) const { return element(key).text; }
  // The text of a setting that may be left out; null when it is.
  const std::wstring* optional_setting(const std::wstring& key) const;

  // How values are read, as the formats setting says: "off" inserts every value exactly as
  // written, "read" (or no setting) reads its "$" and backslash sequences as formats. Any other
  // text is reported on report and read as "read".
  value_reading value_reading_of(reporter& report) const;

  basic_xml& tree() { return tree_; }
  // The encoding config.txt was read in, and is written back in.
  text_encoding encoding() const { return encoding_; }
  // The encoding its <encoding> setting names, in which every file without a byte-order mark is
  // read; none without the setting.
  std::optional<text_encoding> site_encoding() const { return site_encoding_; }
  // The bytes config.txt held when it was read, to detect a change since; none for a
  // tree not read from a file.
  const std::optional<std::string>& bytes() const { return bytes_; }

 private:
  config_file() = default;

  // Parses text into the tree, or keeps why it does not parse.
  void parse(const std::wstring& text);

  basic_xml tree_;
  std::optional<std::string> bytes_;
  text_encoding encoding_ = text_encoding::cp932;
  std::optional<text_encoding> site_encoding_;
  bool read_ = true;
  std::optional<parse_failure> failure_;  // when the text does not parse
};

}  // namespace diarygen

#endif  // DIARYGEN_CONFIG_CONFIG_FILE_H_
