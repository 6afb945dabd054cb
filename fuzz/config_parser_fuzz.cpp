// The config.txt parser on arbitrary text, and the write-back of arbitrary texts. A parsed tree,
// serialised and parsed again, is the same tree, and serialising that gives the same text; a
// text the program sets (a category name from an entry) is written so that it reads back, and
// the written form is stable from then on.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "config/basic_xml.h"
#include "config/config_parser.h"
#include "fuzz_support.h"
#include "text/run_error.h"

namespace diarygen::fuzzing {
namespace {

using node = basic_xml;

bool same_tree(const node& a, const node& b) {
  if (a.name != b.name || a.text != b.text || a.attributes.size() != b.attributes.size() ||
      a.children.size() != b.children.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.attributes.size(); ++i) {
    if (a.attributes[i].name != b.attributes[i].name ||
        a.attributes[i].value != b.attributes[i].value) {
      return false;
    }
  }
  for (std::size_t i = 0; i < a.children.size(); ++i) {
    if (!same_tree(a.children[i], b.children[i])) return false;
  }
  return true;
}

// A text that does not parse, or whose tags do not match, has nothing to write back.
void check_round_trip(const std::wstring& text) {
  node tree;
  try {
    if (!config_parser().parse(text, tree)) return;
  } catch (const run_error&) {
    return;
  }
  // An error while reading the written form escapes and is reported as a crash.
  const std::wstring once = tree.serialize();
  node again;
  FUZZ_REQUIRE(config_parser().parse(once, again));
  FUZZ_REQUIRE(same_tree(tree, again));
  FUZZ_REQUIRE(again.serialize() == once);
}

void check_written_text(const std::wstring& text) {
  node item(L"item");
  item.set_text(text);
  node category(L"category");
  category.add_child(item);
  node config(L"config");
  config.add_child(category);
  const std::wstring once = config.serialize();
  node read;
  FUZZ_REQUIRE(config_parser().parse(once, read));
  FUZZ_REQUIRE(read.children.size() == 1 && read.children[0].children.size() == 1);
  FUZZ_REQUIRE(read.serialize() == once);
}

}  // namespace
}  // namespace diarygen::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::wstring text = diarygen::fuzzing::wide_text(data, size);
  diarygen::fuzzing::check_round_trip(text);
  diarygen::fuzzing::check_written_text(text);
  return 0;
}
