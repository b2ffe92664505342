#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <vector>

#include "platform/file_services.h"

namespace disk_test {

enum class FaultOp { kCreate, kWrite, kClose };

// One fault: the nth call (from 1) of op fails with error. A short write instead hands the
// real file service only half of the data and reports success with what was stored.
struct Fault {
  FaultOp op;
  int nth;
  platform::WinError error = platform::kErrorSuccess;
  bool short_write = false;
};

// Wraps the real file services and injects at most one fault, counting and checking the
// calls made through it: the handles left open, closes of handles it never issued, the
// sizes handed to each write and the access each create asked for.
class FaultyFileServices : public platform::FileServices {
 public:
  explicit FaultyFileServices(platform::FileServices& real, std::optional<Fault> fault = {})
      : real_(real), fault_(fault) {}

  platform::WinError GetFileAttributes(std::string_view path, std::uint32_t& attributes) override;
  platform::WinError FindFile(std::string_view path, std::uint32_t& attributes) override;
  platform::WinError CreateDirectory(std::string_view path) override;
  platform::WinError CreateFile(std::string_view path, platform::FileAccess access,
                                platform::FileHandle& handle) override;
  platform::WinError WriteFile(platform::FileHandle handle, std::span<const std::byte> data,
                               std::size_t& written) override;
  platform::WinError CloseHandle(platform::FileHandle handle) override;
  platform::WinError SetFileAttributes(std::string_view path, std::uint32_t attributes) override;
  platform::WinError DeleteFile(std::string_view path) override;

  const std::set<platform::FileHandle>& open_handles() const { return open_; }
  int foreign_closes() const { return foreign_closes_; }
  const std::vector<std::size_t>& write_sizes() const { return write_sizes_; }
  const std::vector<platform::FileAccess>& create_access() const { return create_access_; }
  // Writes that stored all they were given.
  int full_writes() const { return full_writes_; }
  bool fault_fired() const { return fired_; }

 private:
  bool Fires(FaultOp op);

  platform::FileServices& real_;
  std::optional<Fault> fault_;
  int calls_[3] = {0, 0, 0};
  bool fired_ = false;
  std::set<platform::FileHandle> open_;
  int foreign_closes_ = 0;
  std::vector<std::size_t> write_sizes_;
  std::vector<platform::FileAccess> create_access_;
  int full_writes_ = 0;
};

}  // namespace disk_test
