// The user's text editor, opened on a file for diarygen new --edit.
#ifndef DIARYGEN_HOST_EDITOR_H_
#define DIARYGEN_HOST_EDITOR_H_

#include <string>

#include "host/status.h"

namespace diarygen {

// The editor taken when the user chose none: one that every system of its kind has.
#ifdef _WIN32
inline constexpr char kDefaultEditor[] = "notepad";
#else
inline constexpr char kDefaultEditor[] = "vi";
#endif

// The editor the user chose: $VISUAL, else $EDITOR (an empty one counts as unset), else
// kDefaultEditor. A command, which may hold options ("emacs -nw"): a shell command on POSIX
// systems, a command line on Windows.
std::string chosen_editor();

// Runs the command editor with file_name after it, on this terminal, and waits for it to end;
// exit_status is its exit status, or 128 + the signal's number when a signal ended it. A failure
// when no shell (on Windows, no program) could be started.
status run_editor(const std::string& editor, const std::wstring& file_name, int& exit_status);

}  // namespace diarygen

#endif  // DIARYGEN_HOST_EDITOR_H_
