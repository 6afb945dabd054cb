#include "site/feed.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entries/entry_time.h"
#include "host/file_replace.h"
#include "host/job_threads.h"
#include "host/local_time.h"
#include "site/feed_text.h"
#include "site/page_address.h"
#include "site/templates.h"
#include "template/pieced_text.h"
#include "template/placeholder.h"
#include "text/codec.h"
#include "text/plain_paths.h"
#include "text/utf8.h"

namespace diarygen {

namespace {

// An entry's texts as its item carries them.
struct item_texts {
  std::wstring url;
  std::wstring title;
  std::wstring description;
};

item_texts item_texts_of(const site_settings& settings, const entry& e) {
  return {feed_text(entry_url(settings, e), feed_place::address, settings.reading),
          feed_text(display_title(e), feed_place::text, settings.reading),
          feed_text(e.rss.str(), feed_place::text, settings.reading)};
}

// Appends e's rdf:li element to out.
void append_item_reference(const site_settings& settings, const entry& e, std::wstring& out) {
  out += L"<rdf:li rdf:resource=\"";
  out += feed_text(entry_url(settings, e), feed_place::address, settings.reading);
  out += L"\"/>";
}

// Puts e's item element together from its texts: put takes its markup and values in order;
// false when a put fails.
template <typename Put>
bool put_item_element(const entry& e, const item_texts& texts, const Put& put) {
  return put(L"<item rdf:about=\"") && put(texts.url) && put(L"\"><title>") && put(texts.title) &&
         put(L"</title><link>") && put(texts.url) && put(L"</link><description>") &&
         put(texts.description) && put(L"</description><dc:date>") && put(rss_date(e)) &&
         put(L"</dc:date></item>");
}

std::wstring item_element(const entry& e, const item_texts& texts) {
  std::wstring item;
  put_item_element(e, texts, [&item](std::wstring_view text) {
    item += text;
    return true;
  });
  return item;
}

// to_utf8(feed.str()) with every LF as CR LF, without the copies.
std::string utf8_file_bytes(const pieced_text& feed) {
  std::string bytes;
  bytes.reserve(feed.size() + feed.size() / 8);
  for (const std::wstring_view piece : feed.views()) {
    if (!append_utf8_text(piece, true, bytes)) break;
  }
  return bytes;
}

const std::wstring kItems = L"<%rdf_item>";

// Appends the UTF-8 form, with CR LF line ends, of e's item element as formatted_part reads it
// for kItems; false when it cannot be read on its own or holds a NUL.
bool append_item_utf8(const site_settings& settings, const entry& e, std::string& out) {
  const item_texts texts = item_texts_of(settings, e);
  // The feed's texts hold no NUL (feed_text replaces it), nor does the date.
  const bool plain = !holds_format_characters(texts.url) && !holds_format_characters(texts.title) &&
                     !holds_format_characters(texts.description);
  if (!plain) {
    const std::optional<std::wstring> formatted =
        formatted_part(kItems, item_element(e, texts), false, settings.reading);
    return formatted && append_utf8_text(*formatted, true, out);
  }
  return put_item_element(
      e, texts, [&out](std::wstring_view text) { return append_utf8_text(text, true, out); });
}

// Item elements one job makes, one after another: enough that taking a job costs little beside
// them, few enough that the threads share the entries out evenly.
constexpr size_t kItemsPerJob = 128;

// Calls each(job, i) for i from 0 to count - 1 on up to threads threads, in jobs of kItemsPerJob
// indexes, each job's in order, until one returns false. What one throws (memory exhausted) is
// thrown again here, once every job has ended, as a run on one thread would throw it.
template <typename Each>
void in_item_jobs(size_t count, job_threads& threads, const Each& each) {
  std::atomic<bool> ended{false};
  const item_jobs split{count, kItemsPerJob};
  run_throwing_jobs(split.jobs(), threads, [&](size_t job, const std::atomic<bool>& stop) {
    for (size_t i = split.first(job); i < split.end(job) && !stop && !ended; ++i) {
      if (!each(job, i)) ended = true;
    }
  });
}

// The rdf:li elements of the entries, in their order, made on up to threads threads in runs of
// kItemsPerJob entries, each run's joined: ten thousand short texts made on the threads would
// be freed one by one by the caller.
std::vector<std::wstring> item_references(const site_settings& settings, const entry_list& entries,
                                          job_threads& threads) {
  std::vector<std::wstring> runs(item_jobs{entries.size(), kItemsPerJob}.jobs());
  in_item_jobs(entries.size(), threads, [&](size_t job, size_t i) {
    append_item_reference(settings, entries[i], runs[job]);
    return true;
  });
  return runs;
}

// The UTF-8 forms of the entries' item elements (append_item_utf8), made on up to threads
// threads in runs of kItemsPerJob entries, each run's in its order; nothing when some element
// cannot be made.
std::optional<std::vector<std::string>> item_runs_utf8(const site_settings& settings,
                                                       const entry_list& entries,
                                                       job_threads& threads) {
  std::vector<std::string> runs(item_jobs{entries.size(), kItemsPerJob}.jobs());
  std::atomic<bool> failed{false};
  in_item_jobs(entries.size(), threads, [&](size_t job, size_t i) {
    if (!append_item_utf8(settings, entries[i], runs[job])) failed = true;
    return !failed;
  });
  if (failed) return std::nullopt;
  return runs;
}

// The feed file's bytes as parts in order: the UTF-8 of the template's text, and the entries'
// item elements at every match, which each refers to rather than copies (a feed of many entries
// is large).
struct feed_file {
  static constexpr size_t kItemsHere = std::string::npos;

  std::string text;                    // the template's text, part after part
  std::vector<size_t> ends;            // where each part of text ends; kItemsHere for the items
  std::vector<std::string> item_runs;  // the item elements, run after run

  std::vector<std::string_view> pieces() const {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (const size_t end : ends) {
      if (end == kItemsHere) {
        pieces.insert(pieces.end(), item_runs.begin(), item_runs.end());
        continue;
      }
      pieces.push_back(std::string_view(text).substr(start, end - start));
      start = end;
    }
    return pieces;
  }
};

feed_file feed_file_of(std::string bytes) {
  feed_file file;
  file.text = std::move(bytes);
  file.ends.push_back(file.text.size());
  return file;
}

// utf8_file_bytes of feed after feed.replace_placeholder(kItems, ...) with the entries'
// item elements, made without holding their wide text (item_runs_utf8), as parts; nothing when
// some element is not read on its own (the whole value is then read as one format) or holds a
// NUL.
std::optional<feed_file> utf8_file_with_items(const site_settings& settings,
                                              const pieced_text& feed, const entry_list& entries,
                                              job_threads& threads) {
  const std::vector<size_t> starts = feed.match_starts(kItems);
  if (starts.empty()) return feed_file_of(utf8_file_bytes(feed));
  std::optional<std::vector<std::string>> item_runs = item_runs_utf8(settings, entries, threads);
  if (!item_runs) return std::nullopt;
  feed_file file;
  file.item_runs = std::move(*item_runs);
  file.text.reserve(feed.size() + feed.size() / 8);
  // Each part ends where it is appended; a text cut at a NUL ends the file.
  const auto append_part = [&file](std::wstring_view part) {
    const bool whole = append_utf8_text(part, true, file.text);
    file.ends.push_back(file.text.size());
    return whole;
  };
  auto next = starts.begin();
  size_t position = 0;  // where the current piece starts in the whole text
  size_t skip_to = 0;   // the end of the last match
  for (const std::wstring_view piece : feed.views()) {
    const size_t end = position + piece.size();
    size_t from = std::max(skip_to, position);
    while (next != starts.end() && *next < end) {
      const size_t start = *next++;
      if (!append_part(piece.substr(from - position, start - from))) return file;
      file.ends.push_back(feed_file::kItemsHere);
      from = skip_to = start + kItems.size();
      if (from >= end) break;
    }
    if (from < end && !append_part(piece.substr(from - position))) return file;
    position = end;
  }
  return file;
}

// "+hh:mm" or "-hh:mm" of an offset east of UTC in whole minutes.
std::wstring offset_text(long offset) {
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  const wchar_t digits[] = {static_cast<wchar_t>(L'0' + minutes / 600),
                            static_cast<wchar_t>(L'0' + minutes / 60 % 10),
                            L':',
                            static_cast<wchar_t>(L'0' + minutes % 60 / 10),
                            static_cast<wchar_t>(L'0' + minutes % 10),
                            L'\0'};
  return (offset < 0 ? L"-" : L"+") + std::wstring(digits);
}

}  // namespace

std::wstring rss_date(const entry& e) {
  const std::int64_t seconds = supported_entry_time(e.entry_time);
  // Dated like the entry's pages show it: a time outside the supported range as the nearest end
  // of the range, and the epoch in UTC if the C library cannot convert it at all, so the feed is
  // still written with a date of the same form.
  long offset = 0;
  std::tm fields = entry_local_fields(e, offset);
  if (offset % 60 != 0) {
    // The form has whole minutes; in a zone whose offset had seconds (as a few had until the
    // 1970s) the offset is cut to minutes and the local time moved by the rest: the same moment.
    const long rest = offset % 60;
    long ignored = 0;
    to_local_fields(seconds - rest, fields, ignored);
    offset -= rest;
  }
  std::wstring date = format_time(L"%Y-%m-%dT%H:%M:%S", fields);
  date += offset_text(offset);
  return date;
}

namespace {

// The bytes of the feed made from the text of its template: the UTF-8 of the text with every
// placeholder replaced, its line ends CR LF.
feed_file feed_bytes(run_context& run, const config_file& config, const entry_list& entries,
                     std::wstring feed_template) {
  const site_settings& settings = run.settings;
  const value_reading reading = settings.reading;
  // The item lists are long; they are put in place as pieces rather than copied into the text.
  pieced_text feed(std::move(feed_template), reading);
  feed.replace_placeholder(L"<%rss>", feed_text(page_url(settings, config.setting(L"rss")),
                                                feed_place::address, reading));
  feed.replace_placeholder(L"<%home_addr>",
                           feed_text(settings.home_addr, feed_place::address, reading));
  feed.replace_placeholder(L"<%site_name>",
                           feed_text(config.setting(L"site_name"), feed_place::text, reading));
  value_parts references;
  for (std::wstring& run_of_references : item_references(settings, entries, run.threads)) {
    references.add(std::move(run_of_references));
  }
  feed.replace_placeholder(L"<%rdf_li>", std::move(references));
  if constexpr (!kPlainPaths) {
    if (std::optional<feed_file> file =
            utf8_file_with_items(settings, feed, entries, run.threads)) {
      return std::move(*file);
    }
  }
  value_parts items;
  for (const entry& e : entries) items.add(item_element(e, item_texts_of(settings, e)));
  feed.replace_placeholder(kItems, std::move(items));
  return feed_file_of(utf8_file_bytes(feed));
}

}  // namespace

void write_rss(run_context& run, const std::wstring& out, const entry_list& entries,
               const config_file& config) {
  std::optional<page_template> feed_template = read_template(run, L"rss.rdf");
  // Without its template the feed is not written: the old one stays.
  if (!feed_template) return;
  // Made apart, so that what made it is freed before the old feed is read to be written over.
  const feed_file file = feed_bytes(run, config, entries, std::move(feed_template->text));
  const std::wstring file_name = out + L"/" + config.setting(L"rss");
  run.written.add(file_name);
  run.report.utf8_written(file_name, run.files.replace(file_name, file.pieces(), false));
}

}  // namespace diarygen
