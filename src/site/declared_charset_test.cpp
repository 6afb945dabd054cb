/*
 * Runs declared_charset over a table of short HTML texts and compares the encoding it finds. The
 * rows go from spellings of one meta element, through http-equiv with content and competing
 * declarations, to text that merely looks like a declaration and the limit of the scan. No state
 * passes from one row to the next, so rows can be added or moved freely.
 */
#include "site/declared_charset.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace diarygen {
namespace {

constexpr std::optional<text_encoding> kUtf8 = text_encoding::utf8;
constexpr std::optional<text_encoding> kCp932 = text_encoding::cp932;
// Stands for two outcomes the result cannot tell apart: no usable label, or the label of another
// encoding. The rows with latin1 and utf-9 separate them by a second declaration, which is reached
// only after the unknown label.
constexpr std::optional<text_encoding> kNone = std::nullopt;

// The limit rows depend on exact lengths. The meta element has 20 bytes: after 1000 spaces it ends
// at 1020, within the 1024 scanned. After 1010 spaces it would end at 1030, so the scan sees just
// "<meta charset=" and runs out of bytes before a value.
TEST(DeclaredCharset, ReadsTheDeclarationAsBrowsersDo) {
  const struct {
    const char* name;
    // A string and not a literal pointer, since the limit rows build their padding; it also owns
    // the bytes that declared_charset views during the call.
    std::string html;
    std::optional<text_encoding> declared;
  } cases[] = {
      {"double quotes", "<meta charset=\"utf-8\">", kUtf8},
      {"single quotes", "<meta charset='utf-8'>", kUtf8},
      {"no quotes", "<meta charset=utf-8>", kUtf8},
      {"spaces around =", "<meta charset = \"utf-8\">", kUtf8},
      {"upper case", "<META CHARSET=\"UTF-8\">", kUtf8},
      {"white space in the value", "<meta charset=\" utf-8\t\">", kUtf8},
      {"slash before the attribute", "<meta/charset=utf-8>", kUtf8},
      {"self-closing", "<meta charset=utf-8/>", kNone},  // the label is "utf-8/"
      {"self-closing with a space", "<meta charset=utf-8 />", kUtf8},
      {"other label of UTF-8", "<meta charset=utf8>", kUtf8},
      {"UTF-16 is read as UTF-8", "<meta charset=utf-16le>", kUtf8},
      {"Shift_JIS", "<meta charset=\"Shift_JIS\">", kCp932},
      {"windows-31j", "<meta charset=windows-31j>", kCp932},
      {"http-equiv", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">",
       kUtf8},
      {"http-equiv after content",
       "<meta content='text/html;charset=\"Shift_JIS\"' http-equiv=content-type>", kCp932},
      {"content without http-equiv", "<meta content=\"text/html; charset=utf-8\">", kNone},
      {"charset in content spaced", "<meta http-equiv=content-type content='x; CharSet = utf-8'>",
       kUtf8},
      {"charset in content unquoted to ;",
       "<meta http-equiv=content-type content=\"charset=utf-8;x\">", kUtf8},
      {"content whose quote is not closed",
       "<meta http-equiv=content-type content='charset=\"utf-8'>", kNone},
      {"charset attribute wins over content",
       "<meta http-equiv=content-type content='charset=shift_jis' charset=utf-8>", kUtf8},
      // The standard's rule; Chromium takes the last of a repeated attribute.
      {"repeated attribute: the first counts", "<meta charset=shift_jis charset=utf-8>", kCp932},
      {"the first declaration counts", "<meta charset=shift_jis><meta charset=utf-8>", kCp932},
      {"another encoding ends the search", "<meta charset=latin1><meta charset=utf-8>", kNone},
      {"an unknown label does not", "<meta charset=utf-9><meta charset=utf-8>", kUtf8},
      {"x-user-defined is windows-1252", "<meta charset=x-user-defined>", kNone},
      {"in a comment", "<!-- <meta charset=utf-8> --><p>", kNone},
      {"after a comment", "<!-- x --><meta charset=utf-8>", kUtf8},
      {"after the shortest comment", "<!--><meta charset=utf-8>", kUtf8},
      {"in an attribute of another tag", "<a title=\"<meta charset=utf-8>\">x</a>", kNone},
      {"after another tag", "<html lang=ja><head><meta charset=utf-8>", kUtf8},
      {"in a processing instruction", "<?x <meta charset=utf-8 ?><p>", kNone},
      {"not a meta element", "<metadata charset=utf-8>", kNone},
      {"anywhere in the text", "<title>charset=utf-8</title>", kNone},
      {"an element cut off", "<meta charset=\"utf-8", kNone},
      {"none", "<p>plain</p>", kNone},
      {"empty", "", kNone},
      {"within the first 1024 bytes", std::string(1000, ' ') + "<meta charset=utf-8>", kUtf8},
      {"beyond the first 1024 bytes", std::string(1010, ' ') + "<meta charset=utf-8>", kNone},
  };
  // EXPECT_EQ goes on after a failure, so one run reports every wrong row, and the name tells
  // which it was.
  for (const auto& c : cases) EXPECT_EQ(declared_charset(c.html), c.declared) << c.name;
}

}  // namespace
}  // namespace diarygen
