#include "host/file_read.h"

#include <string>
#include <system_error>

namespace diarygen {

std::error_code not_a_regular_file() {
  // The system has no error of its own for it; this category gives it its words.
  class regular_file_category : public std::error_category {
   public:
    const char* name() const noexcept override { return "diarygen"; }
    std::string message(int) const override { return "Not a regular file"; }
  };
  static const regular_file_category category;
  return std::error_code(1, category);
}

}  // namespace diarygen
