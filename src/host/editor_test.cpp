/*
 * Checks which editor is chosen and runs editors as real child processes: a small shell script
 * records the arguments it was given in a file beside the one to edit, and the test reads that
 * back.
 */
#include "host/editor.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "temp_dir.h"
#include "text/file_name.h"

namespace diarygen {
namespace {

using testing::read_bytes;
using testing::temp_dir;
using testing::write_bytes;

// Sets or unsets an environment variable for the life of the object.
class scoped_variable {
 public:
  scoped_variable(const char* name, const char* value) : name_(name) {
    // Copied at once, as the setenv or unsetenv below may invalidate the pointer getenv gave.
    if (const char* old = ::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~scoped_variable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  scoped_variable(const scoped_variable&) = delete;
  scoped_variable& operator=(const scoped_variable&) = delete;

 private:
  const char* name_;
  // Holds nothing when the variable was unset, so that the destructor unsets it again; an empty
  // value is restored as empty.
  std::optional<std::string> old_;
};

TEST(ChosenEditor, IsVisualElseEditorElseVi) {
  struct choice {
    const char* visual;  // nullptr: unset
    const char* editor;
    const char* chosen;
  };
  const choice cases[] = {
      {"code --wait", "nano", "code --wait"},
      {nullptr, "nano", "nano"},
      {"", "nano", "nano"},
      {nullptr, nullptr, "vi"},
      {"", "", "vi"},
  };
  for (const choice& c : cases) {
    scoped_variable visual("VISUAL", c.visual);
    scoped_variable editor("EDITOR", c.editor);
    EXPECT_EQ(chosen_editor(), c.chosen);
  }
}

// The editor is a shell command, options included; the file name reaches it as one argument,
// whatever it holds, and its exit status or signal comes back.
TEST(RunEditor, RunsTheCommandWithTheFileAndGivesItsStatus) {
  temp_dir dir;
  const std::string script = dir.file("editor.sh");
  // No third argument is passed, so $3 vanishes and exit ends with printf's status, 0.
  write_bytes(script, "#!/bin/sh\nprintf '%s|%s|%s' \"$#\" \"$1\" \"$2\" > \"$2.seen\"\nexit $3\n");
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  for (const char* name : {"a.txt", "with blank $HOME `x` 'q'.txt", "\xe6\x97\xa5.txt"}) {
    const std::string file = dir.file(name);
    int exit_status = -1;
    ASSERT_TRUE(run_editor(script + " --flag", from_file_name(file), exit_status).ok());
    EXPECT_EQ(exit_status, 0);
    EXPECT_EQ(read_bytes(file + ".seen"), "2|--flag|" + file) << name;
  }
  int exit_status = -1;
  // The shell gets the file name after the colon, a command that does nothing and is not reached
  // here.
  ASSERT_TRUE(run_editor("exit 3; :", L"x", exit_status).ok());
  EXPECT_EQ(exit_status, 3);
  // $$ is the shell that run_editor waits for, so SIGTERM (15) ends the child itself: 128 + 15 =
  // 143.
  ASSERT_TRUE(run_editor("kill -TERM $$; :", L"x", exit_status).ok());
  EXPECT_EQ(exit_status, 128 + 15);
  // The shell did start, so the run is ok; 127 is its status for a command not found.
  ASSERT_TRUE(run_editor("no-such-editor-here", L"x", exit_status).ok());
  EXPECT_EQ(exit_status, 127);
}

}  // namespace
}  // namespace diarygen
