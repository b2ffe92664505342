#pragma once

// A wrapper of the real file services that fails, or stops, one chosen call. It needs
// nothing beyond the platform library, so that the static probe booted on a real FAT
// floppy uses it too (there, to cut the power at a chosen call).

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "platform/file_services.h"

namespace test_support {

enum class FaultOp {
  kGetAttributes,
  kFind,
  kCreateDirectory,
  kCreate,
  kWrite,
  kFlush,
  kClose,
  kSetAttributes,
  kDelete,
  kMove,
  kFlushFolder,
  kRead,
  kDescribe,
  kAny,  // for an Interruption: the nth call of whatever kind
};

// One fault: the nth call (from 1) of op fails with error without reaching the real file
// services, or, after_the_call, once the real call has done its work (a rename whose
// write-through failed). A short write instead hands the real file service only half of
// the data and reports success with what was stored. A failing close still closes the
// real handle.
struct Fault {
  FaultOp op;
  int nth;
  platform::WinError error = platform::kErrorSuccess;
  bool short_write = false;
  bool after_the_call = false;
};

// A moment among the calls, just before or just after the nth call (from 1) of op, where
// action runs: it may throw, so that the caller stops there as a killed process would,
// or never return (a power cut).
struct Interruption {
  enum class When { kBefore, kAfter };
  FaultOp op;
  int nth;
  When when;
  std::function<void()> action;
};

// Wraps the real file services and injects at most one fault and one interruption,
// counting and checking the calls made through it: the handles left open, closes of
// handles it never issued, the sizes handed to each write and how each create asked.
class FaultyFileServices : public platform::FileServices {
 public:
  explicit FaultyFileServices(platform::FileServices& real, std::optional<Fault> fault = {},
                              std::optional<Interruption> interruption = {})
      : real_(real), fault_(fault), interruption_(std::move(interruption)) {}

  platform::WinError GetFileAttributes(std::string_view path, std::uint32_t& attributes) override;
  platform::WinError FindFile(std::string_view path, std::uint32_t& attributes) override;
  platform::WinError CreateDirectory(std::string_view path) override;
  platform::WinError CreateFile(std::string_view path, platform::FileAccess access,
                                platform::Disposition disposition,
                                platform::FileHandle& handle) override;
  platform::WinError WriteFile(platform::FileHandle handle, std::span<const std::byte> data,
                               std::size_t& written) override;
  platform::WinError FlushFileBuffers(platform::FileHandle handle) override;
  platform::WinError CloseHandle(platform::FileHandle handle) override;
  platform::WinError SetFileAttributes(std::string_view path, std::uint32_t attributes) override;
  platform::WinError DeleteFile(std::string_view path) override;
  platform::WinError MoveFileEx(std::string_view from, std::string_view to,
                                std::uint32_t flags) override;
  platform::WinError FlushFolder(std::string_view path) override;
  platform::WinError ReadWholeFile(std::string_view path, std::size_t max_size,
                                   std::string& bytes) override;
  platform::WinError DescribeEntry(std::string_view path, platform::EntryFacts& facts) override;
  // Passed on to the real services, neither counted nor failed.
  platform::WinError HoldDrive() override { return real_.HoldDrive(); }
  void ReleaseDrive() override { real_.ReleaseDrive(); }

  const std::set<platform::FileHandle>& open_handles() const { return open_; }
  int foreign_closes() const { return foreign_closes_; }
  const std::vector<std::size_t>& write_sizes() const { return write_sizes_; }
  const std::vector<platform::FileAccess>& create_access() const { return create_access_; }
  // Writes that stored all they were given.
  int full_writes() const { return full_writes_; }
  bool fault_fired() const { return fired_; }
  // How many calls of op (kAny: of any kind) were made.
  int calls(FaultOp op) const { return calls_[static_cast<int>(op)]; }

 private:
  // Counts the call, runs an interruption due before it, and tells whether the fault
  // fires on it.
  bool Begin(FaultOp op);
  // Runs an interruption due after the call that Begin counted.
  void End(FaultOp op);
  // A call that neither opens nor closes a handle: counted, failed or interrupted as set.
  template <typename RealCall>
  platform::WinError Call(FaultOp op, RealCall real_call);
  bool Due(FaultOp op, Interruption::When when) const;

  platform::FileServices& real_;
  std::optional<Fault> fault_;
  std::optional<Interruption> interruption_;
  int calls_[static_cast<int>(FaultOp::kAny) + 1] = {};
  bool fired_ = false;
  std::set<platform::FileHandle> open_;
  int foreign_closes_ = 0;
  std::vector<std::size_t> write_sizes_;
  std::vector<platform::FileAccess> create_access_;
  int full_writes_ = 0;
};

}  // namespace test_support
