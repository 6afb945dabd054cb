// The one result of every operation of the host that can fail, as leveldb's Status is one type
// everywhere: ok, or a failure with the system's reason. A failure says whether it came before
// anything was changed (a file that cannot be opened or read, a folder that cannot be listed or
// made) or once a file was being written, which the run reports differently.
#ifndef DIARYGEN_HOST_STATUS_H_
#define DIARYGEN_HOST_STATUS_H_

#include <cerrno>
#include <string>
#include <system_error>

namespace diarygen {

class status {
 public:
  // Success.
  status() = default;

  // Failures with a reason: an errno value or an error code of the system.
  static status open_failure(int error) { return status(stage::open, error); }
  static status open_failure(std::error_code reason) { return status(stage::open, reason); }
  static status write_failure(int error) { return status(stage::write, error); }
  static status write_failure(std::error_code reason) { return status(stage::write, reason); }

  bool ok() const { return stage_ == stage::done; }
  // The failure came once the file was being written: its old bytes were put back.
  bool write_failed() const { return stage_ == stage::write; }
  // Nothing of that name exists (or a folder on the way is missing).
  bool missing() const {
    return reason_ == std::errc::no_such_file_or_directory || reason_ == std::errc::not_a_directory;
  }
  // Something of that name exists already (a file that was to be new).
  bool already_exists() const { return reason_ == std::errc::file_exists; }
  // The disk or the user's quota is full.
  bool no_space() const {
#ifdef EDQUOT
    if (reason_.value() == EDQUOT) return true;
#endif
    return reason_ == std::errc::no_space_on_device;
  }
  const std::error_code& code() const { return reason_; }
  // The system's reason in its own words, "No space left on device"; empty for success.
  std::string reason() const { return ok() ? std::string() : reason_.message(); }

 private:
  enum class stage { done, open, write };
  status(stage at, int error) : stage_(at), reason_(error, std::generic_category()) {}
  status(stage at, std::error_code reason) : stage_(at), reason_(reason) {}

  stage stage_ = stage::done;
  std::error_code reason_;
};

}  // namespace diarygen

#endif  // DIARYGEN_HOST_STATUS_H_
