#include "site/stale_files.h"

#include <string>

#include "fs/path.h"
#include "site/page_address.h"

namespace diarygen {

namespace {

// Removes the folders of address, the innermost first, while each is empty; the category and
// month folders are where their pages go, and stay like the output folder itself.
void remove_emptied_folders(run_context& run, const written_files& list,
                            const std::wstring& address) {
  path folder = path(address).branch();
  while (!folder.empty() && folder.text() != kCategoryFolder && folder.text() != kMonthFolder) {
    if (!run.files.remove_folder(list.file_name(folder.text())).ok()) return;
    folder = folder.branch();
  }
}

}  // namespace

void remove_stale_files(run_context& run, const written_files& last, written_files& made) {
  for (const std::wstring& address : last.addresses_not_in(made)) {
    const std::wstring file_name = last.file_name(address);
    const status removal = run.files.remove(file_name);
    run.report.removed(file_name, removal);
    if (removal.ok()) {
      remove_emptied_folders(run, last, address);
    } else if (!removal.missing()) {
      // Still there: the next run tries again.
      made.add(file_name);
    }
  }
}

}  // namespace diarygen
