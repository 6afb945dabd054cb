#include "driver/new_entry.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/config_parser.h"
#include "driver/command_line.h"
#include "entries/entry_source.h"
#include "entries/entry_time.h"
#include "fs/folders.h"
#include "host/editor.h"
#include "host/file_read.h"
#include "host/file_replace.h"
#include "host/local_time.h"
#include "host/reporter.h"
#include "text/code_points.h"
#include "text/codec.h"
#include "text/file_name.h"
#include "text/format_characters.h"
#include "text/run_error.h"
#include "text/text_encoding.h"
#include "text/utf8.h"

namespace diarygen {

namespace {

// How many entries of one minute get a name of their own (DD-HHMM.txt, then DD-HHMM-2.txt on).
constexpr int kNamesPerMinute = 99;

// A byte that is not UTF-8, as from_file_name keeps it.
bool is_kept_byte(wchar_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// A title from the command line: UTF-8, or code page 932 where its bytes are not UTF-8 (as a
// terminal in a code page 932 locale sends them). One line.
std::wstring title_text(const std::string& bytes) {
  std::wstring title = from_file_name(bytes);
  if (std::any_of(title.begin(), title.end(), is_kept_byte)) {
    const file_text cp932 = decode_text_file(bytes, text_encoding::cp932);
    if (cp932.bad_line) throw run_error(L"the title is neither UTF-8 nor code page 932 text");
    title = cp932.text;
  }
  if (title.find_first_of(L"\r\n") != std::wstring::npos) {
    throw run_error(L"the title is one line: it holds a line end");
  }
  return title;
}

// The file of --name, below the input folder: a relative path that stays below it and that the
// walk of entries reads (no hidden name, no editor's backup).
path named_file(const std::string& given) {
  const std::wstring text = from_file_name(given);
  const path name(text);
  const std::wstring quoted = L"--name " + text + L": ";
  if (name.is_complete()) {
    throw run_error(quoted + L"give a file name below the input folder, such as 2026/spring.txt");
  }
  std::wstring rest = name.text();
  for (;;) {
    const size_t slash = rest.find(L'/');
    const std::wstring part = rest.substr(0, slash);
    const bool last = slash == std::wstring::npos;
    if (part == L"..") throw run_error(quoted + L"the file would lie outside the input folder");
    if (last && (part.empty() || part == L".")) throw run_error(quoted + L"that names a folder");
    if (part != L"." && (is_hidden_name(part) || (last && is_editor_leftover(part)))) {
      throw run_error(quoted +
                      L"a run passes over names that begin with . and editors' backups (a~, #a#)");
    }
    if (last) return name;
    rest = rest.substr(slash + 1);
  }
}

// A value as the entry holds it, so that every page shows it as typed: where values are read as
// formats, "$" and the backslash (an entry's name is read twice in its header: once in
// header.html, once as part of the page), and in code page 932 a character that would come back
// as another (the yen sign would be the backslash's byte), as numeric character references. A
// page shows a reference as its character, and a format copies it as it is, however often it is
// read.
std::wstring entry_value(const std::wstring& value, text_encoding encoding, value_reading reading) {
  std::wstring written;
  size_t i = 0;
  while (i < value.size()) {
    const size_t start = i;
    const char32_t code = next_code_point(value, i);
    const std::wstring_view character(value.data() + start, i - start);
    const bool format_character = code == U'$' || code == U'\\';
    if ((format_character && reading == value_reading::formats) ||
        (!is_utf8(encoding) && !reads_back(character))) {
      written += L"&#" + std::to_wstring(static_cast<std::uint32_t>(code)) + L";";
    } else {
      written += character;
    }
  }
  return written;
}

// The entry's text in the site's encoding: code page 932 with CR LF line ends, as such sites'
// files from Windows have them; UTF-8 with LF, as init writes a site. A UTF-8 entry has the
// byte-order mark when config.txt has one, and, in a site whose config.txt names no encoding,
// when it would otherwise read as code page 932 (a title with characters of two bytes only, such
// as café).
std::string entry_bytes(const std::wstring& text, text_encoding encoding, bool encoding_named) {
  if (!is_utf8(encoding)) return text_to_disk(text);
  std::string bytes;
  append_utf8_text(text, false, bytes);
  if (encoding == text_encoding::utf8 &&
      (encoding_named || decode_text_file(bytes, file_encoding(bytes)).text == text)) {
    return bytes;
  }
  return "\xEF\xBB\xBF" + bytes;  // the byte-order mark
}

std::wstring two_digits(int value) {
  return std::wstring(1, static_cast<wchar_t>(L'0' + value / 10)) +
         static_cast<wchar_t>(L'0' + value % 10);
}

// YYYY/MM/DD-HHMM.txt of the local time fields, with "-" and the number before ".txt" from 2 on.
path file_of_minute(const std::tm& fields, int number) {
  return path(std::to_wstring(fields.tm_year + 1900) + L"/" + two_digits(fields.tm_mon + 1) + L"/" +
              two_digits(fields.tm_mday) + L"-" + two_digits(fields.tm_hour) +
              two_digits(fields.tm_min) + (number > 1 ? L"-" + std::to_wstring(number) : L"") +
              L".txt");
}

// The name of an entry without a title: its date, as the month list writes a month (2026年1月2日).
std::wstring date_name(const std::tm& fields) {
  return std::to_wstring(fields.tm_year + 1900) + L"\u5e74" + std::to_wstring(fields.tm_mon + 1) +
         L"\u6708" + std::to_wstring(fields.tm_mday) + L"\u65e5";
}

class entry_maker {
 public:
  entry_maker(const new_entry_options& options, const command_folder& where, console& errors)
      : options_(options), where_(where), errors_(errors) {}

  // Writes the entry and gives its file, or nothing when it cannot (having said why).
  bool make(path& file) {
    file_bytes bytes;
    const status read = read_file_bytes(kConfigFileName, bytes);
    if (!read.ok()) {
      return fail(L"cannot read " + where_.shown(path(kConfigFileName)).text() + L": " +
                  from_file_name(read.reason()) +
                  L" (diarygen new runs in a site folder: -C DIR names one, diarygen init makes"
                  L" one)");
    }
    const config_file config = config_file::of_bytes(bytes);
    const path input(config.setting(L"in"));
    const text_encoding encoding = config.encoding();
    reporter warnings(errors_);
    const value_reading reading = config.value_reading_of(warnings);

    const std::int64_t now = current_time();
    std::tm fields{};
    if (!to_local_fields(now, fields)) return fail(L"the local time of now is not known");
    const std::wstring title = title_text(options_.title);
    entry_draft draft;
    draft.name = entry_value(title.empty() ? date_name(fields) : title, encoding, reading);
    draft.time_text = entry_time_value(now);
    draft.title = entry_value(title, encoding, reading);
    const std::string text =
        entry_bytes(entry_source(draft), encoding, config.site_encoding().has_value());

    if (!options_.name.empty()) {
      file = input / named_file(options_.name);
      return written(file, create(file, text));
    }
    for (int number = 1; number <= kNamesPerMinute; ++number) {
      file = input / file_of_minute(fields, number);
      const status made = create(file, text);
      if (!made.already_exists()) return written(file, made);
    }
    return fail(L"every name of this minute is taken, up to " + where_.shown(file).text() +
                L": give one with --name");
  }

  // Opens file in the user's editor; false when it cannot be started or ends with a failure.
  bool edit(const path& file) {
    const std::string editor = chosen_editor();
    int exit_status = 0;
    const status ran = run_editor(editor, file.text(), exit_status);
    if (!ran.ok()) {
      return fail(L"cannot start the editor " + from_file_name(editor) + L": " +
                  from_file_name(ran.reason()));
    }
    if (exit_status != 0) {
      return fail(L"the editor " + from_file_name(editor) + L" ended with status " +
                  std::to_wstring(exit_status));
    }
    return true;
  }

  bool fail(const std::wstring& text) {
    errors_.write(L"diarygen: " + text + L"\n");
    return false;
  }

 private:
  status create(const path& file, const std::string& text) {
    if (file.has_branch()) fs::make_folders(file.branch(), [](const path&) {});
    return create_new_file(file.text(), text);
  }

  // True when made holds; otherwise says why no entry was written.
  bool written(const path& file, const status& made) {
    if (made.already_exists()) {
      return fail(where_.shown(file).text() + L" is there already: new writes over no file");
    }
    if (!made.ok()) {
      return fail(L"cannot write " + where_.shown(file).text() + L": " +
                  from_file_name(made.reason()));
    }
    return true;
  }

  const new_entry_options& options_;
  const command_folder& where_;
  console& errors_;
};

}  // namespace

int new_entry(const new_entry_options& options, const command_folder& where, console& out,
              console& errors) {
  entry_maker maker(options, where, errors);
  path file;
  try {
    if (!maker.make(file)) return kExitFailure;
  } catch (const run_error& error) {
    std::wstring text;
    for (const std::wstring& line : error.lines()) text += line + L"\n";
    errors.write(L"diarygen: " + text);
    return kExitFailure;
  }
  out.write_file_name(where.shown(file).text());
  out.write_narrow("\n");
  out.flush();
  if (options.edit && !maker.edit(file)) return kExitFailure;
  return kExitSuccess;
}

}  // namespace diarygen
