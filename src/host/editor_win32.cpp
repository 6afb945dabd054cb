#include "host/editor.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/win32_support.h"
#include "text/file_name.h"

namespace diarygen {

namespace {

std::wstring variable(const wchar_t* name) {
  const wchar_t* value = ::_wgetenv(name);
  return value != nullptr ? std::wstring(value) : std::wstring();
}

// While the editor runs, Ctrl-C reaches it and this process alike, as both share the console;
// this one ignores it, so that the editor alone decides what it does and its end is still
// waited for.
class interruptions_ignored {
 public:
  interruptions_ignored() { ::SetConsoleCtrlHandler(nullptr, TRUE); }
  ~interruptions_ignored() { ::SetConsoleCtrlHandler(nullptr, FALSE); }
  interruptions_ignored(const interruptions_ignored&) = delete;
  interruptions_ignored& operator=(const interruptions_ignored&) = delete;
};

}  // namespace

std::string chosen_editor() {
  for (const wchar_t* name : {L"VISUAL", L"EDITOR"}) {
    const std::wstring editor = variable(name);
    if (!editor.empty()) return to_file_name(editor);
  }
  return kDefaultEditor;
}

// The editor's text is a command line, which may hold options; the file name goes after it in
// quotes, which no Windows file name holds.
status run_editor(const std::string& editor, const std::wstring& file_name, int& exit_status) {
  std::wstring command = from_file_name(editor) + L" \"" + file_name + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::fflush(stdout);
  interruptions_ignored ignored;
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return status::open_failure(win32::last_reason());
  }
  ::CloseHandle(process.hThread);
  win32::handle child(process.hProcess);
  DWORD code = 0;
  if (::WaitForSingleObject(child.get(), INFINITE) != WAIT_OBJECT_0 ||
      !::GetExitCodeProcess(child.get(), &code)) {
    return status::open_failure(win32::last_reason());
  }
  exit_status = static_cast<int>(code);
  return status();
}

}  // namespace diarygen
