// The list of the files a run wrote below the output folder, which the run keeps there as
// ".diarygen-files" (a hidden name: never served, never read as an entry), so that the next run
// removes the pages it no longer makes and never a file diarygen did not write.
//
// The file is UTF-8 with LF line ends: a first line naming the format and its version,
// "diarygen-files 1", then one line for each file, its path below the output folder as the
// system names it, in sorted order. In a path "\" is written "\\", and every control character
// and every byte that is no part of a UTF-8 character is written "\xHH" (two lower-case hex
// digits), so that any name survives and no line holds a tab.
//
// Version 2, written once some file has a record (text_file.h), adds fields after a tab on each
// line: "-" for a file without one, or its size, modification and status-change times in
// nanoseconds, inode and content hash, separated by tabs. Version 1 lists are still read.
#ifndef DIARYGEN_SITE_WRITTEN_FILES_H_
#define DIARYGEN_SITE_WRITTEN_FILES_H_

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/file_access.h"
#include "host/file_read.h"
#include "host/job_threads.h"
#include "host/reporter.h"
#include "host/text_file.h"

namespace diarygen {

// The name of the list in the output folder.
inline const std::wstring kWrittenFilesName = L".diarygen-files";

// The files below one output folder, by their addresses there, each kept as its line of the
// list.
class written_files {
 public:
  written_files() = default;
  // No file yet, below the complete folder out.
  explicit written_files(std::wstring out) : out_(std::move(out)) {}

  // Adds the file file_name, out + "/" + its address, with its record when it has one; a name
  // that leads elsewhere is left out.
  void add(const std::wstring& file_name, std::optional<file_record> record = std::nullopt);
  // The line of the list for the file file_name, as add takes it; nothing for a name that leads
  // elsewhere. With add_line, lets the lines of many files be made on other threads.
  std::optional<std::string> line_of_file(const std::wstring& file_name) const;
  // Adds the file whose line_of_file is line, with its record when it has one.
  void add_line(std::string line, std::optional<file_record> record);
  // Adds the files of other whose addresses keep holds for.
  void add_from(const written_files& other, const std::function<bool(const std::wstring&)>& keep);

  bool holds(const std::wstring& address) const;
  // Whether it holds some file in the folder whose address is folder, or below it: any file for
  // the output folder itself (the empty address).
  bool holds_below(const std::wstring& folder) const;
  // The record of the file file_name, when it has one taken before written_at_ns, the moment the
  // list was written (none for a list not read from a file): a file changed within the same tick
  // of the clock as its record was taken could show the same times, so only an older one is
  // trusted.
  const file_record* record_of(const std::wstring& file_name) const;
  // False when some record is too recent for record_of to trust: the list, written again, then
  // vouches for those its run found unchanged.
  bool trusts_every_record() const;
  // The addresses that other does not hold, in the list's order.
  std::vector<std::wstring> addresses_not_in(const written_files& other) const;
  // out + "/" + address.
  std::wstring file_name(const std::wstring& address) const { return out_ + L"/" + address; }
  // The list file's name, out + "/.diarygen-files".
  std::wstring list_name() const { return file_name(kWrittenFilesName); }

  // The bytes of the list file.
  std::string bytes() const;
  // The list the bytes hold, below the folder out, read on up to threads threads; nothing when
  // they are not a list of this format and version, or name a path that leads out of the folder.
  static std::optional<written_files> from_bytes(std::wstring out, std::string_view bytes,
                                                 std::int64_t written_at_ns, job_threads& threads);

 private:
  std::wstring out_;
  std::map<std::string, std::optional<file_record>> lines_;
  std::int64_t written_at_ns_ = 0;
};

// The last run's list file, as the run found it in the output folder.
struct last_written_files {
  std::optional<file_bytes> bytes;  // when there is one and it could be read
  std::optional<file_stamp> stamp;  // of the file read
  bool may_replace = true;          // false when it could not be read: it stays for a later run
};

// Reads the list file of the folder out. A site without one (every site before its first run
// with a list) has none, and says nothing; one that cannot be read is reported as a failure.
last_written_files read_written_files(reporter& report, const std::wstring& out);

// The list that last holds, below the folder out, whose records are trusted as old as the list
// file's stamp (none without a stamp), read on up to threads threads; nothing when there is none
// that this diarygen reads.
std::optional<written_files> list_of(const std::wstring& out, const last_written_files& last,
                                     job_threads& threads);

// Says that the list file of the folder out is no list this diarygen reads, so nothing is removed.
void warn_of_unread_list(reporter& report, const std::wstring& out);

// Replaces the list file by list, whose bytes() are bytes, forced to disk as it is the only record
// of what diarygen wrote; not when it holds those bytes already (unless restamp: written again all
// the same), or may not be replaced. A failure is reported.
void save_written_files(file_access& files, reporter& report, const written_files& list,
                        const std::string& bytes, const last_written_files& last, bool restamp);

}  // namespace diarygen

#endif  // DIARYGEN_SITE_WRITTEN_FILES_H_
