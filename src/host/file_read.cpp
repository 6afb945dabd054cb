#include "host/file_read.h"

#include <cstring>
#include <memory>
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

// One byte more than expected is asked for first, so that a file of that size is read in one
// call: a read that comes back short at exactly that size has met the end of the file.
size_t file_bytes::room_to_read(size_t& capacity, size_t expected) {
  if (capacity == 0) {
    capacity = expected + 1;
    data_.reset(new char[capacity]);
    size_ = 0;
  } else if (size_ == capacity) {
    std::unique_ptr<char[]> larger(new char[2 * capacity]);
    std::memcpy(larger.get(), data_.get(), size_);
    data_ = std::move(larger);
    capacity *= 2;
  }
  return capacity - size_;
}

}  // namespace diarygen
