#include "driver/init_site.h"

#include <string>
#include <string_view>
#include <vector>

#include "driver/command_line.h"
#include "driver/skeleton.h"
#include "entries/entry_time.h"
#include "fs/folders.h"
#include "host/file_replace.h"
#include "host/file_system.h"
#include "host/local_time.h"
#include "text/file_name.h"
#include "text/run_error.h"

namespace diarygen {

namespace {

// The skeleton's input folder: its files are the sample entries.
constexpr std::string_view kEntriesFolder = "in";

bool is_entry(const skeleton_part& part) {
  const std::string_view name = part.name;
  return name.size() > kEntriesFolder.size() && name[kEntriesFolder.size()] == '/' &&
         name.substr(0, kEntriesFolder.size()) == kEntriesFolder;
}

// The bytes of a sample entry whose time is now: the value line after its first "%entry_time"
// line is replaced by time_text (ASCII, the same bytes in either encoding).
std::string with_time(std::string_view bytes, const std::wstring& time_text) {
  const std::string_view directive = "%entry_time";
  size_t line = 0;
  while (line < bytes.size()) {
    size_t end = bytes.find('\n', line);
    if (end == std::string_view::npos) break;
    std::string_view text = bytes.substr(line, end - line);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    line = end + 1;
    if (text != directive) continue;
    size_t value_end = bytes.find('\n', line);
    if (value_end == std::string_view::npos) value_end = bytes.size();
    if (value_end > line && bytes[value_end - 1] == '\r') --value_end;
    return std::string(bytes.substr(0, line)) + std::string(time_text.begin(), time_text.end()) +
           std::string(bytes.substr(value_end));
  }
  return std::string(bytes);
}

// text as one word of a POSIX shell: as it is when it holds only characters no shell reads
// otherwise, else in single quotes (a quote in it as '\'').
std::wstring shell_word(const std::wstring& text) {
  const std::wstring_view plain =
      L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./+,:=@%-";
  if (!text.empty() && text.find_first_not_of(plain) == std::wstring::npos) return text;
  std::wstring quoted = L"'";
  for (const wchar_t c : text) quoted += c == L'\'' ? std::wstring(L"'\\''") : std::wstring(1, c);
  return quoted + L"'";
}

class site_maker {
 public:
  site_maker(const init_options& options, const command_folder& where, console& out,
             console& errors)
      : options_(options), where_(where), out_(out), errors_(errors) {
    // "." is the current folder, named as when no folder is given.
    if (!options.folder.empty() && options.folder != ".")
      site_ = path(from_file_name(options.folder));
  }

  // The site folder as named from where diarygen started.
  path shown_site() const {
    if (!site_.empty()) return where_.shown(site_);
    return where_.entered.empty() ? path(L".") : where_.entered;
  }

  // Refuses a site folder that is something else than a folder, or one that holds anything
  // (unless force), before anything is made.
  bool may_make() {
    const path folder = site_.empty() ? path(L".") : site_;
    const host::entry_kind kind = fs::kind_of(folder);
    if (kind == host::entry_kind::missing) return true;
    if (kind != host::entry_kind::folder) return refuse(L" is no folder");
    if (options_.force || !holds_anything(folder)) return true;
    return refuse(
        L" is not empty: init makes a site in a new or empty folder (with --force it adds what a"
        L" site lacks and writes over nothing)");
  }

  // Makes the site; false after a file that could not be written.
  bool make() {
    if (!site_.empty()) {
      fs::make_folders(site_, [this](const path& p) { tell(L"make ", p); });
    }
    // Sample entries go only where they are the first: never among the user's own.
    const path input = in_site(from_file_name(std::string(kEntriesFolder)));
    const bool adds_entries = !fs::is_folder(input) || !holds_anything(input);
    bool input_kept = false;
    const std::wstring now = entry_time_value(current_time());
    for (const skeleton_part& part : skeleton_parts()) {
      const path p = in_site(from_file_name(part.name));
      if (part.folder) {
        make_folder(p);
      } else if (!is_entry(part)) {
        if (!write_file(p, std::string(part.bytes))) return false;
      } else if (adds_entries) {
        if (!write_file(p, with_time(part.bytes, now))) return false;
      } else if (!input_kept) {
        tell(L"keep ", input);
        input_kept = true;
      }
    }
    return true;
  }

  // The commands to run next: a build, then the preview (which this Windows build lacks).
  void tell_next() {
    const std::wstring site = site_.empty() && where_.entered.empty()
                                  ? std::wstring()
                                  : L" -C " + shell_word(shown_site().text());
#ifdef _WIN32
    out_.write(L"Next, build the site, then open out/index.html in a browser:\n  diarygen" + site +
               L"\n");
#else
    out_.write(
        L"Next, build the site, then preview it while you write (Ctrl-C ends the"
        L" preview):\n  diarygen" +
        site + L"\n  diarygen serve" + site + L"\n");
#endif
  }

 private:
  path in_site(const std::wstring& name) const { return site_.empty() ? path(name) : site_ / name; }

  // True when the folder lists anything at all, hidden names included.
  bool holds_anything(const path& folder) const {
    std::vector<host::listed_name> entries;
    const status listed = host::folder_entries(folder.text(), entries);
    if (!listed.ok()) {
      throw run_error(L"cannot list " + where_.shown(folder).text() + L": " +
                      from_file_name(listed.reason()));
    }
    return !entries.empty();
  }

  bool refuse(const std::wstring& why) {
    errors_.write(L"diarygen: " + shown_site().text() + why + L"\n");
    return false;
  }

  void tell(const wchar_t* what, const path& p) {
    if (!options_.quiet) out_.write(what + where_.shown(p).text() + L"\n");
  }

  void make_folder(const path& p) {
    if (fs::is_folder(p)) {
      tell(L"keep ", p);
      return;
    }
    fs::make_folders(p, [this](const path& made) { tell(L"make ", made); });
  }

  bool write_file(const path& p, const std::string& bytes) {
    if (p.has_branch()) {
      fs::make_folders(p.branch(), [this](const path& made) { tell(L"make ", made); });
    }
    const status written = create_new_file(p.text(), bytes);
    if (written.already_exists()) {
      tell(L"keep ", p);
      return true;
    }
    if (!written.ok()) {
      errors_.write(L"diarygen: cannot write " + where_.shown(p).text() + L": " +
                    from_file_name(written.reason()) + L"\n");
      return false;
    }
    tell(L"write ", p);
    return true;
  }

  const init_options& options_;
  const command_folder& where_;
  console& out_;
  console& errors_;
  path site_;  // empty for the current folder
};

}  // namespace

int init_site(const init_options& options, const command_folder& where, console& out,
              console& errors) {
  site_maker maker(options, where, out, errors);
  try {
    if (!maker.may_make() || !maker.make()) return kExitFailure;
  } catch (const run_error& error) {
    std::wstring text = L"diarygen: ";
    for (const std::wstring& line : error.lines()) text += line + L"\n";
    errors.write(text);
    return kExitFailure;
  }
  maker.tell_next();
  return kExitSuccess;
}

}  // namespace diarygen
