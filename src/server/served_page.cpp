#include "server/served_page.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>

#include "text/utf8.h"

namespace diarygen {

namespace {

bool is_cp932_lead(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The length of the UTF-8 sequence that begins at text[at], or 0 when none is valid there.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  char32_t code = 0;
  return utf8_sequence_at(text, at, code);
}

bool is_utf8_text(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = utf8_sequence_length(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// The bytes the character at text[at] takes: in UTF-8 an invalid byte counts as one.
std::size_t character_length(std::string_view text, std::size_t at, page_encoding encoding) {
  if (encoding == page_encoding::cp932) {
    return is_cp932_lead(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
  }
  return std::max<std::size_t>(1, utf8_sequence_length(text, at));
}

void append_code_unit(unsigned unit, std::string& out) {
  char escape[16];
  std::snprintf(escape, sizeof escape, "\\u%04x", unit & 0xFFFF);
  out += escape;
}

}  // namespace

std::string javascript_string(std::string_view text) {
  std::string quoted = "'";
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    const std::size_t length = utf8_sequence_at(text, at, code);
    if (length == 0) {  // not UTF-8: the byte as the character of that number
      code = static_cast<unsigned char>(text[at]);
    }
    at += std::max<std::size_t>(length, 1);
    const bool plain = code >= 0x20 && code < 0x7F && code != '\\' && code != '\'' && code != '"' &&
                       code != '<' && code != '>' && code != '&';
    if (plain) {
      quoted += static_cast<char>(code);
    } else if (code > 0xFFFF) {
      append_code_unit(0xD800 + ((code - 0x10000) >> 10), quoted);
      append_code_unit(0xDC00 + ((code - 0x10000) & 0x3FF), quoted);
    } else {
      append_code_unit(static_cast<unsigned>(code), quoted);
    }
  }
  return quoted + "'";
}

page_encoding encoding_of_page(std::string_view bytes, text_encoding written_in) {
  // A byte-order mark or a character of three or four bytes is UTF-8 whatever the template; a
  // UTF-8 template's page may hold only ASCII and two-byte characters.
  if (is_utf8(file_encoding(bytes)) || (is_utf8(written_in) && is_utf8_text(bytes))) {
    return page_encoding::utf8;
  }
  return page_encoding::cp932;
}

const char* charset_label(page_encoding encoding) {
  return encoding == page_encoding::utf8 ? "utf-8" : "Shift_JIS";
}

std::string replace_at_characters(std::string_view text, std::string_view from, std::string_view to,
                                  page_encoding encoding) {
  if (from.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (text.compare(at, from.size(), from) == 0) {
      result.append(text, copied, at - copied).append(to);
      at += from.size();
      copied = at;
    } else {
      at += character_length(text, at, encoding);
    }
  }
  return result.append(text, copied, std::string_view::npos);
}

std::string with_script(std::string_view page, std::string_view script) {
  std::string lower(page);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::size_t at = lower.rfind("</body>");
  if (at == std::string::npos) at = page.size();
  std::string result(page.substr(0, at));
  return result.append(script).append(page.substr(at));
}

std::string reload_script(const std::string& events_path, const std::string& home_path) {
  // The error is shown in a box of its own, above everything the page has; a page that is
  // still there after a successful rebuild is loaded again, one that is gone gives the home
  // page. The first event names the build the page was sent after, so a reconnection of the
  // event stream reloads nothing.
  return "<script>(function(){var seen=null;"
         "function box(){var b=document.getElementById('diarygen-serve-error');"
         "if(!b){b=document.createElement('pre');b.id='diarygen-serve-error';"
         "b.style.cssText='position:fixed;left:0;right:0;top:0;margin:0;padding:1em;"
         "z-index:2147483647;max-height:60%;overflow:auto;white-space:pre-wrap;"
         "background:#fff0f0;color:#900;border-bottom:3px solid #900;font:14px monospace';"
         "document.documentElement.appendChild(b);}return b;}"
         "var events=new EventSource(" +
         javascript_string(events_path) +
         ");"
         "events.onmessage=function(m){var s=JSON.parse(m.data);"
         "if(s.error!==null){box().textContent=s.error;}"
         "else if(seen!==null&&s.build!==seen){"
         "fetch(location.href,{method:'HEAD',cache:'no-store'}).then(function(r){"
         "if(r.status===404)location.href=" +
         javascript_string(home_path) +
         ";else location.reload();},function(){location.reload();});}"
         "seen=s.build;};})();</script>";
}

}  // namespace diarygen
