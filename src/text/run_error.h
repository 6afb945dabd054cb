// The one error that ends a run, thrown by every layer above the host and caught by the driver
// alone: the lines it prints, the first of them the message as the program has always worded
// it ("bad syntax, what=...", "basic_xml<CharT> search string not found"), the others where the
// fault lies and why. The host returns a status instead (host/status.h).
#ifndef DIARYGEN_TEXT_RUN_ERROR_H_
#define DIARYGEN_TEXT_RUN_ERROR_H_

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace diarygen {

class run_error : public std::exception {
 public:
  explicit run_error(std::wstring message, std::wstring where = std::wstring())
      : lines_{std::move(message)}, narrow_(ascii_form(lines_.front())) {
    if (!where.empty()) lines_.push_back(std::move(where));
  }
  // The same with several lines of where and why, in their order.
  run_error(std::wstring message, std::vector<std::wstring> where) : run_error(std::move(message)) {
    for (std::wstring& line : where) lines_.push_back(std::move(line));
  }

  // The message line first, then the lines that say where and why.
  const std::vector<std::wstring>& lines() const { return lines_; }
  const std::wstring& message() const { return lines_.front(); }
  // The message line, its characters beyond ASCII as "?": for a reader of std::exception only.
  const char* what() const noexcept override { return narrow_.c_str(); }

 private:
  static std::string ascii_form(const std::wstring& text) {
    std::string narrow;
    for (const wchar_t c : text) {
      narrow += static_cast<std::uint32_t>(c) < 0x80 ? static_cast<char>(c) : '?';
    }
    return narrow;
  }

  std::vector<std::wstring> lines_;
  std::string narrow_;
};

}  // namespace diarygen

#endif  // DIARYGEN_TEXT_RUN_ERROR_H_
