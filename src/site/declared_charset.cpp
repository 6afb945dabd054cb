#include "site/declared_charset.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace diarygen {

namespace {

// What a label names, as far as the pages are concerned.
enum class label_kind { unknown, utf8, shift_jis, other };

// The labels of the Encoding Standard. A declaration with a label of another encoding ends the
// browser's search as one of these does, and one with an unknown label does not, so every label
// is listed.
constexpr std::string_view kUtf8Labels[] = {
    "unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8",
    // UTF-16: a page cannot declare it in bytes that are ASCII, so the prescan reads UTF-8.
    "csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le",
    "unicodefffe", "utf-16be"};

constexpr std::string_view kShiftJisLabels[] = {"csshiftjis", "ms932", "ms_kanji",    "shift-jis",
                                                "shift_jis",  "sjis",  "windows-31j", "x-sjis"};

constexpr std::string_view kOtherLabels[] = {
    // IBM866, ISO-8859-2 to -16
    "866", "cp866", "csibm866", "ibm866", "csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2",
    "iso88592", "iso_8859-2", "iso_8859-2:1987", "l2", "latin2", "csisolatin3", "iso-8859-3",
    "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3", "iso_8859-3:1988", "l3", "latin3",
    "csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4",
    "iso_8859-4:1988", "l4", "latin4", "csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144",
    "iso8859-5", "iso88595", "iso_8859-5", "iso_8859-5:1988", "arabic", "asmo-708", "csiso88596e",
    "csiso88596i", "csisolatinarabic", "ecma-114", "iso-8859-6", "iso-8859-6-e", "iso-8859-6-i",
    "iso-ir-127", "iso8859-6", "iso88596", "iso_8859-6", "iso_8859-6:1987", "csisolatingreek",
    "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126", "iso8859-7", "iso88597",
    "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek", "csiso88598e", "csisolatinhebrew", "hebrew",
    "iso-8859-8", "iso-8859-8-e", "iso-ir-138", "iso8859-8", "iso88598", "iso_8859-8",
    "iso_8859-8:1988", "visual", "csiso88598i", "iso-8859-8-i", "logical", "csisolatin6",
    "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6", "iso-8859-13",
    "iso8859-13", "iso885913", "iso-8859-14", "iso8859-14", "iso885914", "csisolatin9",
    "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9", "iso-8859-16",
    // KOI8, Macintosh, windows-874 and windows-1250 to -1258
    "cskoi8r", "koi", "koi8", "koi8-r", "koi8_r", "koi8-ru", "koi8-u", "csmacintosh", "mac",
    "macintosh", "x-mac-roman", "dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620",
    "windows-874", "cp1250", "windows-1250", "x-cp1250", "cp1251", "windows-1251", "x-cp1251",
    "ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1",
    "iso-ir-100", "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1",
    "us-ascii", "windows-1252", "x-cp1252", "cp1253", "windows-1253", "x-cp1253", "cp1254",
    "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599", "iso_8859-9",
    "iso_8859-9:1989", "l5", "latin5", "windows-1254", "x-cp1254", "cp1255", "windows-1255",
    "x-cp1255", "cp1256", "windows-1256", "x-cp1256", "cp1257", "windows-1257", "x-cp1257",
    "cp1258", "windows-1258", "x-cp1258", "x-mac-cyrillic", "x-mac-ukrainian",
    // Chinese, Japanese and Korean but Shift_JIS
    "chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk", "iso-ir-58",
    "x-gbk", "gb18030", "big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5",
    "cseucpkdfmtjapanese", "euc-jp", "x-euc-jp", "csiso2022jp", "iso-2022-jp", "cseuckr",
    "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987", "ks_c_5601-1989",
    "ksc5601", "ksc_5601", "windows-949",
    // the replacement encoding and x-user-defined
    "csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr", "replacement",
    "x-user-defined"};

bool is_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

template <size_t N>
bool listed(const std::string_view (&labels)[N], std::string_view label) {
  return std::find(std::begin(labels), std::end(labels), label) != std::end(labels);
}

// "Get an encoding": the label without the white space around it, in lower case.
label_kind kind_of_label(std::string_view label) {
  while (!label.empty() && is_space(label.front())) label.remove_prefix(1);
  while (!label.empty() && is_space(label.back())) label.remove_suffix(1);
  std::string lowered(label);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), lower);
  if (listed(kUtf8Labels, lowered)) return label_kind::utf8;
  if (listed(kShiftJisLabels, lowered)) return label_kind::shift_jis;
  if (listed(kOtherLabels, lowered)) return label_kind::other;
  return label_kind::unknown;
}

// "Extracting a character encoding from a meta element": the label after the first "charset"
// that an "=" follows, quoted or up to white space or ";"; unknown when there is none.
label_kind kind_in_content(std::string_view content) {
  size_t at = 0;
  while (true) {
    const size_t found = content.find("charset", at);
    if (found == std::string_view::npos) return label_kind::unknown;
    at = found + 7;
    while (at < content.size() && is_space(content[at])) ++at;
    if (at < content.size() && content[at] == '=') break;
  }
  ++at;
  while (at < content.size() && is_space(content[at])) ++at;
  if (at == content.size()) return label_kind::unknown;
  const char first = content[at];
  if (first == '"' || first == '\'') {
    const size_t end = content.find(first, at + 1);
    if (end == std::string_view::npos) return label_kind::unknown;
    return kind_of_label(content.substr(at + 1, end - at - 1));
  }
  const size_t end = content.find_first_of("\t\n\f\r ;", at);
  return kind_of_label(content.substr(at, end == std::string_view::npos ? end : end - at));
}

// The prescan over bytes, a position in them: each step moves the position on, and running out
// of bytes anywhere ends the scan without an answer.
class prescan {
 public:
  explicit prescan(std::string_view bytes) : bytes_(bytes) {}

  label_kind run() {
    while (at_ < bytes_.size()) {
      if (at("<!--")) {
        // To the ">" of the first "-->", whose dashes may be those that opened the comment.
        if (!skip_to(bytes_.find("-->", at_ + 2), 2)) return label_kind::unknown;
      } else if (at_meta()) {
        at_ += 5;
        const std::optional<label_kind> found = meta();
        if (!found) return label_kind::unknown;
        if (*found != label_kind::unknown) return *found;
      } else if (at_tag()) {
        while (at_ < bytes_.size() && !is_space(bytes_[at_]) && bytes_[at_] != '>') ++at_;
        attribute a;
        got result;
        while ((result = next_attribute(a)) == got::attribute) {
        }
        if (result == got::ran_out) return label_kind::unknown;
      } else if (at("<!") || at("</") || at("<?")) {
        if (!skip_to(bytes_.find('>', at_ + 1), 0)) return label_kind::unknown;
      }
      ++at_;
    }
    return label_kind::unknown;
  }

 private:
  struct attribute {
    std::string name;
    std::string value;
  };
  enum class got { attribute, none, ran_out };

  bool at(std::string_view text) const { return bytes_.compare(at_, text.size(), text) == 0; }

  // "<meta" in any case, then white space or "/".
  bool at_meta() const {
    if (at_ + 5 >= bytes_.size()) return false;
    for (size_t i = 0; i < 4; ++i) {
      if (lower(bytes_[at_ + 1 + i]) != "meta"[i]) return false;
    }
    return bytes_[at_] == '<' && (is_space(bytes_[at_ + 5]) || bytes_[at_ + 5] == '/');
  }

  // "<" or "</" and a letter: a start or end tag, whose attributes are passed over.
  bool at_tag() const {
    if (bytes_[at_] != '<') return false;
    const size_t name = at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '/' ? at_ + 2 : at_ + 1;
    return name < bytes_.size() && is_letter(bytes_[name]);
  }

  bool skip_to(size_t found, size_t offset) {
    if (found == std::string_view::npos) return false;
    at_ = found + offset;
    return true;
  }

  // The attributes of a meta element up to its ">": the kind of label it declares, unknown when
  // it declares none; nothing when the bytes ran out.
  std::optional<label_kind> meta() {
    std::vector<std::string> names;
    bool got_pragma = false;
    std::optional<bool> need_pragma;
    std::optional<label_kind> charset;
    attribute a;
    got result;
    while ((result = next_attribute(a)) == got::attribute) {
      if (std::find(names.begin(), names.end(), a.name) != names.end()) continue;
      names.push_back(a.name);
      if (a.name == "http-equiv") {
        got_pragma = got_pragma || a.value == "content-type";
      } else if (a.name == "content") {
        const label_kind in_content = kind_in_content(a.value);
        if (in_content != label_kind::unknown && !charset) {
          charset = in_content;
          need_pragma = true;
        }
      } else if (a.name == "charset") {
        charset = kind_of_label(a.value);
        need_pragma = false;
      }
    }
    if (result == got::ran_out) return std::nullopt;
    if (!need_pragma || (*need_pragma && !got_pragma)) return label_kind::unknown;
    return *charset;
  }

  // "Get an attribute": its name and value in lower case, the value unquoted.
  got next_attribute(attribute& a) {
    while (at_ < bytes_.size() && (is_space(bytes_[at_]) || bytes_[at_] == '/')) ++at_;
    if (at_ == bytes_.size()) return got::ran_out;
    if (bytes_[at_] == '>') return got::none;
    a.name.clear();
    a.value.clear();
    // The name, up to "=" (not its first byte), white space, "/" or ">".
    while (true) {
      if (at_ == bytes_.size()) return got::ran_out;
      const char c = bytes_[at_];
      if (c == '=' && !a.name.empty()) break;
      if (is_space(c)) {
        while (at_ < bytes_.size() && is_space(bytes_[at_])) ++at_;
        if (at_ == bytes_.size()) return got::ran_out;
        if (bytes_[at_] != '=') return got::attribute;
        break;
      }
      if (c == '/' || c == '>') return got::attribute;
      a.name += lower(c);
      ++at_;
    }
    ++at_;  // past the "="
    while (at_ < bytes_.size() && is_space(bytes_[at_])) ++at_;
    if (at_ == bytes_.size()) return got::ran_out;
    const char first = bytes_[at_];
    if (first == '"' || first == '\'') {
      while (true) {
        if (++at_ == bytes_.size()) return got::ran_out;
        if (bytes_[at_] == first) {
          ++at_;
          return got::attribute;
        }
        a.value += lower(bytes_[at_]);
      }
    }
    if (first == '>') return got::attribute;
    while (true) {
      if (at_ == bytes_.size()) return got::ran_out;
      const char c = bytes_[at_];
      if (is_space(c) || c == '>') return got::attribute;
      a.value += lower(c);
      ++at_;
    }
  }

  std::string_view bytes_;
  size_t at_ = 0;
};

}  // namespace

std::optional<text_encoding> declared_charset(std::string_view bytes) {
  constexpr size_t kPrescanned = 1024;
  switch (prescan(bytes.substr(0, kPrescanned)).run()) {
    case label_kind::utf8:
      return text_encoding::utf8;
    case label_kind::shift_jis:
      return text_encoding::cp932;
    case label_kind::other:
    case label_kind::unknown:
      break;
  }
  return std::nullopt;
}

}  // namespace diarygen
