#include "server/served_page.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace diarygen {

namespace {

bool is_cp932_lead(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The length of the UTF-8 sequence that begins at text[at], or 0 when none is valid there.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length;
  char32_t code;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  const bool shortest =
      (length == 3 && code >= 0x800) || (length == 4 && code >= 0x10000) || length == 2;
  if (!shortest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// The bytes the character at text[at] takes: in UTF-8 an invalid byte counts as one.
std::size_t character_length(std::string_view text, std::size_t at, page_encoding encoding) {
  if (encoding == page_encoding::cp932) {
    return is_cp932_lead(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
  }
  return std::max<std::size_t>(1, utf8_sequence_length(text, at));
}

}  // namespace

page_encoding encoding_of_page(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return page_encoding::utf8;
  bool multi_byte = false;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = utf8_sequence_length(bytes, at);
    if (length == 0) return page_encoding::cp932;
    multi_byte = multi_byte || length > 1;
    at += length;
  }
  return multi_byte ? page_encoding::utf8 : page_encoding::cp932;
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
  // page. The first event tells the build the page was sent after, so a reconnection of the
  // event stream reloads nothing.
  return "<script>(function(){var seen=null;"
         "function box(){var b=document.getElementById('diarygen-serve-error');"
         "if(!b){b=document.createElement('pre');b.id='diarygen-serve-error';"
         "b.style.cssText='position:fixed;left:0;right:0;top:0;margin:0;padding:1em;"
         "z-index:2147483647;max-height:60%;overflow:auto;white-space:pre-wrap;"
         "background:#fff0f0;color:#900;border-bottom:3px solid #900;font:14px monospace';"
         "document.documentElement.appendChild(b);}return b;}"
         "var events=new EventSource('" +
         events_path +
         "');"
         "events.onmessage=function(m){var s=JSON.parse(m.data);"
         "if(s.error!==null){box().textContent=s.error;}"
         "else if(seen!==null&&s.build!==seen){"
         "fetch(location.href,{method:'HEAD',cache:'no-store'}).then(function(r){"
         "if(r.status===404)location.href='" +
         home_path +
         "';else location.reload();},function(){location.reload();});}"
         "seen=s.build;};})();</script>";
}

}  // namespace diarygen
