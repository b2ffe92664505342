#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform::linux_impl {

// Owns one file descriptor and closes it when it goes. Closing keeps errno, so that a
// failure's errno survives the descriptors that go with it. Whoever needs close's own
// result (a file whose write it may report) closes with release().
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) {
      const int kept = errno;
      ::close(fd_);
      errno = kept;
    }
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace platform::linux_impl
