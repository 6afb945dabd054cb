// The user's text editor, opened on a file for diarygen new --edit.
#ifndef DIARYGEN_HOST_EDITOR_H_
#define DIARYGEN_HOST_EDITOR_H_

#include <string>

#include "host/status.h"

namespace diarygen {

// The editor the user chose: $VISUAL, else $EDITOR (an empty one counts as unset), else "vi",
// which every POSIX system has. A shell command, which may hold options ("emacs -nw").
std::string chosen_editor();

// Runs the shell command editor with file_name after it, on this terminal, and waits for it to
// end; exit_status is its exit status, or 128 + the signal's number when a signal ended it. A
// failure when no shell could be started.
status run_editor(const std::string& editor, const std::wstring& file_name, int& exit_status);

}  // namespace diarygen

#endif  // DIARYGEN_HOST_EDITOR_H_
