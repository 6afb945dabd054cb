/*
 * Checks that a pieced_text page behaves like one plain wide string: the same replacements run on
 * a std::wstring through the free replace_placeholder and on pages built from templates or from
 * their own text, and the results must agree. Values go in as wide text, as encoded_text or as
 * value_parts. expect_same then compares the page's text, views, size and encoded pieces with the
 * plain string, with joined and disk_bytes flattening what comes in pieces. The random tests use
 * fixed seeds, so a failing round comes up again on the next run.
 */
#include "template/pieced_text.h"

#include <gtest/gtest.h>

#include <list>
#include <random>
#include <utility>
#include <vector>

#include "template/placeholder.h"
#include "text/codec.h"
#include "text/text_encoding.h"

namespace diarygen {
namespace {

// Drops the borders between views, so that a comparison depends on the text alone and not on where
// the page was cut.
std::wstring joined(const std::vector<std::wstring_view>& views) {
  std::wstring text;
  for (std::wstring_view view : views) text += view;
  return text;
}

// The page's bytes as it is written in encoding.
std::string disk_bytes(const pieced_text& page, text_encoding encoding = text_encoding::cp932) {
  // The pieces are views and in_pieces is handed storage to work with, so storage is declared
  // ahead of the loop and lives until the last piece has been copied into bytes.
  std::string storage;
  std::string bytes;
  for (const std::string_view piece : page.in_pieces(storage, encoding).bytes) bytes += piece;
  return bytes;
}

// Checks every view of page against the same replacements done on a whole text.
void expect_same(const pieced_text& page, const std::wstring& expected) {
  EXPECT_EQ(page.str(), expected);
  EXPECT_EQ(joined(page.views()), expected);
  EXPECT_EQ(page.size(), expected.size());
  std::string storage;
  const text_in_pieces pieces = page.in_pieces(storage);
  std::wstring texts;
  for (size_t i = 0; i < pieces.bytes.size(); ++i) {
    texts += pieces.text(i);
    // Checking a piece against its own text shows an error at the piece that holds it, and also
    // catches a byte that sits in the wrong piece, which the joined bytes further down would hide.
    EXPECT_EQ(pieces.bytes[i], text_to_disk(std::wstring(pieces.text(i))));
    EXPECT_EQ(pieces.piece_reads_back(i), reads_back(pieces.text(i)));
  }
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(disk_bytes(page), text_to_disk(expected));
  EXPECT_EQ(pieces.has_nul, expected.find(L'\0') != std::wstring::npos);
  for (const text_encoding utf8 : {text_encoding::utf8, text_encoding::utf8_with_mark}) {
    // The same storage is handed over again, so from here on the first result is asked just for
    // has_nul and no longer for its views.
    const text_in_pieces utf8_pieces = page.in_pieces(storage, utf8);
    std::wstring utf8_texts;
    for (size_t i = 0; i < utf8_pieces.bytes.size(); ++i) utf8_texts += utf8_pieces.text(i);
    // expected carries no mark, so the texts must come without one for utf8_with_mark too, while
    // the bytes are held against what text_to_disk writes for that encoding.
    EXPECT_EQ(utf8_texts, expected);
    EXPECT_EQ(disk_bytes(page, utf8), text_to_disk(expected, utf8));
    EXPECT_EQ(utf8_pieces.has_nul, pieces.has_nul);
  }
}

// Runs the steps of a case in order on a plain string and on five pages, which differ in where
// their text comes from, which placeholders the template was made with and which encoding the
// template and the values are kept in. Later steps work on the outcome of earlier ones, so their
// order is part of the case.
TEST(PiecedText, ReplacesLikeTheWholeText) {
  struct step {
    const wchar_t* placeholder;
    const wchar_t* value;
  };
  struct pieced_case {
    const char* name;
    std::wstring text;
    std::vector<step> steps;
  };
  // Several cases let a replacement create the next match. In "<%a>%<%c>b>", "<" for "<%a>" and
  // nothing for "<%c>" leave "<%b>", put together from three pieces, which becomes "B". In
  // "<%a><%a>a>", the value "<%" gives "<%<%a>", and the second step turns that into "<%x". The
  // text with a NUL is built with its length, 6, because a string made from the pointer alone
  // would end at the NUL.
  const pieced_case cases[] = {
      {"each placeholder once",
       L"<h1><%title></h1>\n<%body>|",
       {{L"<%title>", L"T"}, {L"<%body>", L"line\nline"}}},
      {"a value holding a later placeholder",
       L"[<%a>][<%b>]",
       {{L"<%a>", L"<%b>"}, {L"<%b>", L"B"}}},
      {"a value holding an earlier placeholder stays",
       L"[<%a>][<%b>]",
       {{L"<%b>", L"<%a>"}, {L"<%a>", L"A"}}},
      {"an empty value joins a placeholder", L"<%<%a>b>", {{L"<%a>", L""}, {L"<%b>", L"B"}}},
      {"a placeholder across three pieces",
       L"<%a>%<%c>b>",
       {{L"<%a>", L"<"}, {L"<%c>", L""}, {L"<%b>", L"B"}}},
      {"overlapping candidates", L"<%a><%a>a>", {{L"<%a>", L"<%"}, {L"<%a>", L"x"}}},
      {"formats are interpreted", L"A<%a>B", {{L"<%a>", L"$&$$\\n"}, {L"<%a>", L"z"}}},
      {"text around a match", L"a<%a>b<%a>c", {{L"<%a>", L"[$`|$']"}, {L"<%b>", L"x"}}},
      {"a pattern that is not literal", L"x <b>y</b> z", {{L"</.*>", L""}, {L"<.*>", L"-"}}},
      {"placeholder missing", L"abc", {{L"<%a>", L"v"}}},
      {"empty template", L"", {{L"<%a>", L"v"}}},
      {"a NUL and characters outside the code page",
       std::wstring(L"\u00e9\0<%a>", 6),
       {{L"<%a>", L"\U0001F600\n"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring expected = c.text;
    // Some cases use placeholders outside this list, such as "<%title>" and "<%c>", so these pages
    // are tested both with placeholders known to the template and with others.
    pieced_text shared(make_template(c.text, {L"<%a>", L"<%b>"}, text_encoding::cp932));
    pieced_text shared_utf8(make_template(c.text, {L"<%a>", L"<%b>"}, text_encoding::utf8));
    pieced_text own{c.text};
    // With an empty list the template knows no placeholder in advance, so each step has to find
    // its matches by searching.
    pieced_text from_disk(make_template(c.text, {}, text_encoding::cp932));
    pieced_text from_utf8_disk(make_template(c.text, {}, text_encoding::utf8));
    std::list<encoded_text> disk_values;  // they must outlive the page that refers to them
    for (const step& s : c.steps) {
      // The plain string is the reference and takes each step along with the pages.
      replace_placeholder(expected, s.placeholder, s.value);
      shared.replace_placeholder(s.placeholder, s.value);
      shared_utf8.replace_placeholder(s.placeholder, s.value);
      own.replace_placeholder(s.placeholder, s.value);
      // emplace_back on a list leaves earlier elements where they are, so the page can still read
      // the values of earlier steps; a growing vector could move them.
      from_disk.replace_placeholder(s.placeholder, disk_values.emplace_back(s.value));
      from_utf8_disk.replace_placeholder(s.placeholder,
                                         disk_values.emplace_back(s.value, text_encoding::utf8));
    }
    expect_same(shared, expected);
    expect_same(shared_utf8, expected);
    expect_same(own, expected);
    expect_same(from_disk, expected);
    expect_same(from_utf8_disk, expected);
  }
}

TEST(PiecedText, RandomReplacementsGiveTheWholeTextsResult) {
  // Fragments such as "<%", "a>" and "%" let neighbouring pieces, or a value and the text beside
  // it, form a new placeholder. In cp932 the second byte of U+30BD is 0x5C, the code of a
  // backslash, so a scan of the bytes that did not keep characters whole would see an escape
  // there.
  const std::vector<std::wstring> pieces = {
      L"a",  L"<%a>",   L"<%b>", L"<%", L"a>",     L"b>", L"<",      L"%",         L">",
      L"\n", L"\u65e5", L"$&",   L"\\", L"\u30bd", L"\r", L"\u00e9", L"\U0001F600"};
  const std::wstring placeholders[] = {L"<%a>", L"<%b>"};
  std::mt19937 random(4);
  auto random_text = [&](size_t most) {
    std::wstring text;
    // most counts pieces, not characters, and 0 is possible, so empty texts and empty values come
    // up too.
    for (size_t n = random() % (most + 1); n > 0; --n) text += pieces[random() % pieces.size()];
    return text;
  };
  // Pages find one placeholder where the template was made with it, the other by searching.
  // A template keeps its bytes in its own encoding; pages are written in both.
  const std::wstring base_text = random_text(12);
  const std::shared_ptr<const text_source> bases[] = {
      make_template(base_text, {L"<%a>"}, text_encoding::cp932),
      make_template(base_text, {L"<%a>"}, text_encoding::utf8)};
  for (int round = 0; round < 5000; ++round) {
    const bool use_base = round % 2 == 0;
    std::wstring expected = use_base ? base_text : random_text(12);
    // Even rounds share the two templates in turn: rounds 0 and 4 take the cp932 one, rounds 2 and
    // 6 the UTF-8 one. A page that changed its template would thus spoil later rounds. Odd rounds
    // give the page a text of its own.
    pieced_text page = use_base ? pieced_text(bases[round / 2 % 2]) : pieced_text(expected);
    std::list<encoded_text> disk_values;
    for (int steps = random() % 5; steps > 0; --steps) {
      const std::wstring& placeholder = placeholders[random() % 2];
      // Some values are long enough that their middle is neither near their start nor their end.
      const std::wstring value = random_text(random() % 3 == 0 ? 40 : 3);
      replace_placeholder(expected, placeholder, value);
      // Values kept in either encoding go into pages written in both.
      switch (random() % 3) {
        case 0:
          page.replace_placeholder(placeholder, value);
          break;
        case 1:
          page.replace_placeholder(placeholder, disk_values.emplace_back(value));
          break;
        default:
          page.replace_placeholder(placeholder,
                                   disk_values.emplace_back(value, text_encoding::utf8));
      }
      // The page goes on as a copy of itself, and the object it was copied from is gone at the end
      // of this block, so the remaining steps show that a page needs nothing from it.
      if (random() % 4 == 0) {
        pieced_text copy = page;
        page = copy;
      }
    }
    ASSERT_EQ(page.str(), expected) << round;
    ASSERT_EQ(disk_bytes(page), text_to_disk(expected)) << round;
    ASSERT_EQ(disk_bytes(page, text_encoding::utf8), text_to_disk(expected, text_encoding::utf8))
        << round;
    std::string storage;
    const text_in_pieces in_pieces = page.in_pieces(storage);
    for (size_t i = 0; i < in_pieces.bytes.size(); ++i) {
      ASSERT_EQ(in_pieces.piece_reads_back(i), reads_back(in_pieces.text(i))) << round;
    }
  }
}

// A value added part by part must give what the joined value gives, at both matches of "<%a>".
// Some parts bring in "<%b>", which the next replacement has to find inside the inserted value.
TEST(PiecedText, ValuesInPartsGiveTheWholeValuesResult) {
  std::mt19937 random(9);
  const std::vector<std::wstring> texts = {L"<li>plain</li>", L"<li>$$5</li>", L"<li>\\\\</li>",
                                           L"<li><%b></li>", L""};
  for (const bool with_case_change : {false, true}) {
    std::vector<std::wstring> parts;
    for (int i = 0; i < 3000; ++i) parts.push_back(texts[random() % texts.size()]);
    parts[1000] = std::wstring(70000, L'x');  // longer than a chunk
    // "\\U" holds until the end of the value, as no part contains "\\E". The parts after it come
    // out in capitals, so their "<%b>" turns into "<%B>" and the second replacement leaves it
    // alone. Formatting each part by itself would miss this.
    if (with_case_change) parts[1500] = L"\\Uupper";
    std::wstring whole;
    for (const std::wstring& part : parts) whole += part;
    std::wstring expected = L"[<%a>|<%a>]";
    replace_placeholder(expected, L"<%a>", whole);
    replace_placeholder(expected, L"<%b>", L"B");
    const std::vector<encoded_text> disk_parts(parts.begin(), parts.end());
    std::vector<encoded_text> utf8_parts;
    // utf8_parts is complete before the first add below, so growing it cannot move a part that a
    // value_parts has already been given.
    for (const std::wstring& part : parts) utf8_parts.emplace_back(part, text_encoding::utf8);
    value_parts wide;
    value_parts from_disk;
    value_parts from_utf8_disk;
    value_parts mixed;
    for (size_t i = 0; i < parts.size(); ++i) {
      wide.add(parts[i]);
      from_disk.add(disk_parts[i]);
      from_utf8_disk.add(utf8_parts[i]);
      switch (random() % 3) {
        case 0:
          mixed.add(parts[i]);
          break;
        case 1:
          mixed.add(disk_parts[i]);
          break;
        default:
          mixed.add(utf8_parts[i]);
      }
    }
    for (const value_parts* value : {&wide, &from_disk, &from_utf8_disk, &mixed}) {
      pieced_text page(make_template(L"[<%a>|<%a>]", {L"<%a>"}, text_encoding::cp932));
      page.replace_placeholder(L"<%a>", *value);
      page.replace_placeholder(L"<%b>", L"B");
      expect_same(page, expected);
    }
  }
}

// The "$" forms that the regular-expression library reads otherwise than a format is read here,
// in every way a value is formatted: whole, as wide text and as disk bytes, through the pattern,
// and a part at a time, long values included.
TEST(PiecedText, LongNumbersAndPlusBraceAndBracedCaretNInEveryPath) {
  struct form_case {
    const wchar_t* value;
    const wchar_t* expected;
  };
  // The pattern has no groups, so a number above 0 names a missing group and gives nothing.
  // 4294967296 is 2 to the 32nd and would wrap to 0, the whole match, in a 32-bit int; 2147483647
  // is the largest such int and 2147483648 the first beyond it. The run of zeros is still group 0
  // and gives "<%a>" back.
  const form_case cases[] = {
      {L"p$4294967296q", L"pq"},
      {L"p${4294967296}q", L"pq"},
      {L"p$2147483647q", L"pq"},
      {L"p$2147483648q", L"pq"},
      {L"p$99999999999999999999q", L"pq"},
      {L"p$+{foo}q", L"p{foo}q"},
      {L"p${^N}q", L"pq"},
      {L"p$00000000000000000000q", L"p<%a>q"},
  };
  // Long enough to be read a part at a time; every part ends after ">".
  const std::wstring lead = std::wstring(30, L'\u65e5') + L"<br>";
  for (const form_case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.value)));
    const std::vector<std::wstring> parts = {lead, c.value + std::wstring(L"<br>"), lead};
    const std::wstring value = parts[0] + parts[1] + parts[2];
    const std::wstring expected = L"[" + lead + c.expected + L"<br>" + lead + L"]";
    // The form is tried alone, as a short value, and again in the middle of the long one.
    const std::pair<std::wstring, std::wstring> values[] = {
        {c.value, L"[" + std::wstring(c.expected) + L"]"}, {value, expected}};
    for (const auto& [v, want] : values) {
      std::wstring whole = L"[<%a>]";
      replace_placeholder(whole, L"<%a>", v);
      // want is written out by hand, so a mistake shared by the whole-text way and the pages would
      // still show.
      EXPECT_EQ(whole, want);
      std::wstring by_pattern = L"[<%a>]";
      replace_placeholder_by_pattern(by_pattern, L"<%a>", v);
      EXPECT_EQ(by_pattern, want);
      pieced_text wide(make_template(L"[<%a>]", {L"<%a>"}, text_encoding::cp932));
      wide.replace_placeholder(L"<%a>", v);
      expect_same(wide, want);
      for (const text_encoding kept : {text_encoding::cp932, text_encoding::utf8}) {
        // Declared before the page, so it is destroyed after it.
        const encoded_text disk_value(v, kept);
        pieced_text from_disk(make_template(L"[<%a>]", {L"<%a>"}, text_encoding::cp932));
        from_disk.replace_placeholder(L"<%a>", disk_value);
        expect_same(from_disk, want);
      }
    }
    // Parts given one by one are joined: each is its own part only as an encoded text.
    const std::vector<encoded_text> disk_parts(parts.begin(), parts.end());
    value_parts wide;
    value_parts from_disk;
    for (size_t i = 0; i < parts.size(); ++i) {
      wide.add(parts[i]);
      from_disk.add(disk_parts[i]);
    }
    for (const value_parts* value : {&wide, &from_disk}) {
      pieced_text by_parts(make_template(L"[<%a>]", {L"<%a>"}, text_encoding::cp932));
      by_parts.replace_placeholder(L"<%a>", *value);
      expect_same(by_parts, expected);
    }
  }
}

// "<%body>" is filled before the copy and must show up in both pages, while "<%title>" is still
// open in each. Filling it in index first must leave the one in page to be found and filled with
// another value.
TEST(PiecedText, CopiesAreIndependent) {
  pieced_text page(
      make_template(L"<title><%title></title><%body>", {L"<%title>"}, text_encoding::cp932));
  page.replace_placeholder(L"<%body>", L"text");
  pieced_text index = page;
  index.replace_placeholder(L"<%title>", L"site");
  page.replace_placeholder(L"<%title>", L"entry");
  EXPECT_EQ(index.str(), L"<title>site</title>text");
  EXPECT_EQ(page.str(), L"<title>entry</title>text");
}

}  // namespace
}  // namespace diarygen
