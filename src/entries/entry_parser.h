// The entry source format: a file of directive lines ("%entry_name", "%entry_time",
// "%entry_category", "%title", "%rss" each followed by one value line), paragraphs between "%p"
// lines and raw HTML blocks between "%" lines, read into one entry.
#ifndef DIARYGEN_ENTRIES_ENTRY_PARSER_H_
#define DIARYGEN_ENTRIES_ENTRY_PARSER_H_

#include <optional>
#include <string>
#include <string_view>

#include "config/site_settings.h"
#include "entries/entry.h"
#include "fs/path.h"
#include "host/file_read.h"
#include "host/local_time.h"
#include "host/reporter.h"
#include "text/encoded_text.h"
#include "text/format_characters.h"
#include "text/run_error.h"
#include "text/text_encoding.h"

namespace diarygen {

// Reads entries from their files. What it keeps from entry to entry saves work over the many
// entries of a run: nothing but the settings; one reader serves one thread.
class entry_reader {
 public:
  // A reader of the entries of a site with settings: its files are read in the encoding
  // config.txt names, or as their bytes show; read as formats, a price or a path a format would
  // change is warned of, naming the file and its line.
  explicit entry_reader(const site_settings& settings)
      : reading_(settings.reading), site_encoding_(settings.encoding) {}

  // Reads the file source below input_folder, in code page 932 or UTF-8 as a run reads its files
  // (decode_site_file), into e, reporting to report and finding its time by times in the turn of
  // report (parse_entry_time). Bytes that decode in neither are reported with the line of the
  // first, and the entry is what did decode, marked undecodable.
  // Its entry_path is the source's path below input_folder with the extension "html"; its time
  // defaults to the file's last write time. A file that cannot be read throws run_error "fail to
  // open input file, " + source's text, with the system's reason; so does a link whose target is
  // missing, naming it. A line that must be a directive and is none throws run_error with the
  // text "bad syntax, what=" + line + ", file=" + source's text; empty lines at the end of the
  // file, where a directive would be, are nothing. A value directive on the last line takes the
  // empty value.
  void parse(reporter& report, local_time_reader& times, const path& input_folder,
             const path& source, entry& e);

  // The directives of a source's text read into e, as parse reads them; its body is kept in the
  // encoding e.entry_body has.
  void read_text(reporter& report, local_time_reader& times, const std::wstring& text,
                 const path& source, entry& e);

  // The same from the bytes of a file in encoding (after its byte-order mark), without decoding
  // more than the values, when every line of them round-trips (text_encoding.h): the result is
  // then that of read_text(text_from_disk(bytes, encoding)) with the body kept in encoding. False,
  // and e unchanged, otherwise.
  bool read_bytes(reporter& report, local_time_reader& times, std::string_view bytes,
                  text_encoding encoding, const path& source, entry& e);

 private:
  // The directives of a file's bytes read into e, by read_bytes when they round-trip in the
  // file's encoding and by read_text otherwise; bytes may be let go.
  void read_file_text(reporter& report, local_time_reader& times, file_bytes& bytes,
                      const path& source, entry& e);
  bool may_hold_formats(const entry& e) const;
  // A warning of the first line of text that reading as a format would change where it looks
  // like a price or a path, with the count of the others.
  void warn_of_formats(reporter& report, const std::wstring& text, const path& source);

  value_reading reading_;
  std::optional<text_encoding> site_encoding_;
};

// line without its tags, each removed on its own: "<" or "</" followed by a letter, "<!" or "<?",
// up to the ">" that closes it (one inside a quoted attribute value does not), and comments.
// Other text stays as it is, a "<" that begins no tag and character references included.
std::wstring strip_tags(const std::wstring& line);

}  // namespace diarygen

#endif  // DIARYGEN_ENTRIES_ENTRY_PARSER_H_
