/*
 * Forwards file calls to a real service while counting them by kind, and can make a chosen call
 * fail or run an action just before or after one. Every operation starts with Begin, which counts
 * it and decides whether the fault falls on it; one that is not failed outright finishes with End.
 * Most go through Call, while create, write and close spell out these steps because they also
 * record accesses, sizes or open handles.
 */
#include "test_support/faulty_file_services.h"

namespace test_support {

// Relies on Begin having counted the current call already, so nth starts at 1. The kind is
// compared as well as the count: after one create, the create count stays 1 during later writes,
// and an action set for the first create must not run again there. With kAny the count covers
// calls of all kinds, so nth 3 means the third call whatever it is.
bool FaultyFileServices::Due(FaultOp op, Interruption::When when) const {
  if (!interruption_ || interruption_->when != when) return false;
  const FaultOp counted = interruption_->op;
  return (counted == op || counted == FaultOp::kAny) && calls(counted) == interruption_->nth;
}

bool FaultyFileServices::Begin(FaultOp op) {
  ++calls_[static_cast<int>(op)];
  ++calls_[static_cast<int>(FaultOp::kAny)];
  // The action runs before the fault is decided and before the real call, so the real call meets
  // whatever the action changed on the disk.
  if (Due(op, Interruption::When::kBefore)) interruption_->action();
  if (fault_ && !fired_ && fault_->op == op && fault_->nth == calls(op)) {
    fired_ = true;
    return true;
  }
  return false;
}

void FaultyFileServices::End(FaultOp op) {
  if (Due(op, Interruption::When::kAfter)) interruption_->action();
}

// With after_the_call the real work is done, out-parameters included, but its result is dropped
// and the fault's error returned, as when an operation takes effect and still reports failure. A
// failed call skips End, so a kAfter action does not run for it.
template <typename RealCall>
platform::WinError FaultyFileServices::Call(FaultOp op, RealCall real_call) {
  if (Begin(op)) {
    if (fault_->after_the_call) (void)real_call();
    return fault_->error;
  }
  const platform::WinError err = real_call();
  End(op);
  return err;
}

platform::WinError FaultyFileServices::GetFileAttributes(std::string_view path,
                                                         std::uint32_t& attributes) {
  return Call(FaultOp::kGetAttributes, [&] { return real_.GetFileAttributes(path, attributes); });
}

platform::WinError FaultyFileServices::FindFile(std::string_view path, std::uint32_t& attributes) {
  return Call(FaultOp::kFind, [&] { return real_.FindFile(path, attributes); });
}

platform::WinError FaultyFileServices::CreateDirectory(std::string_view path) {
  return Call(FaultOp::kCreateDirectory, [&] { return real_.CreateDirectory(path); });
}

platform::WinError FaultyFileServices::CreateFile(std::string_view path,
                                                  platform::FileAccess access,
                                                  platform::Disposition disposition,
                                                  platform::FileHandle& handle) {
  // Recorded before the fault is decided, so creates that are made to fail are listed too.
  create_access_.push_back(access);
  if (Begin(FaultOp::kCreate)) {
    // A create made to fail never reaches the real service, so no file appears and the caller gets
    // no usable handle.
    handle = platform::kInvalidFileHandle;
    return fault_->error;
  }
  const platform::WinError err = real_.CreateFile(path, access, disposition, handle);
  if (err == platform::kErrorSuccess) open_.insert(handle);
  End(FaultOp::kCreate);
  return err;
}

platform::WinError FaultyFileServices::WriteFile(platform::FileHandle handle,
                                                 std::span<const std::byte> data,
                                                 std::size_t& written) {
  write_sizes_.push_back(data.size());
  platform::WinError err = platform::kErrorSuccess;
  if (Begin(FaultOp::kWrite)) {
    // Without short_write nothing reaches the file. With it, half the data is really written and
    // the real result returned, so the caller can see success with too few bytes: 10 become 5, and
    // 1 becomes 0. Such a write still runs End but does not count as full.
    if (!fault_->short_write) {
      written = 0;
      return fault_->error;
    }
    err = real_.WriteFile(handle, data.first(data.size() / 2), written);
  } else {
    err = real_.WriteFile(handle, data, written);
    if (err == platform::kErrorSuccess && written == data.size()) ++full_writes_;
  }
  End(FaultOp::kWrite);
  return err;
}

platform::WinError FaultyFileServices::FlushFileBuffers(platform::FileHandle handle) {
  return Call(FaultOp::kFlush, [&] { return real_.FlushFileBuffers(handle); });
}

platform::WinError FaultyFileServices::CloseHandle(platform::FileHandle handle) {
  // Nothing to erase means that the handle was not opened through this object or was closed
  // before; it is counted, and the close goes on.
  if (open_.erase(handle) == 0) ++foreign_closes_;
  const bool fails = Begin(FaultOp::kClose);
  // The real handle goes in any case, as a failed CloseHandle leaves no handle behind.
  const platform::WinError err = real_.CloseHandle(handle);
  if (fails) return fault_->error;
  End(FaultOp::kClose);
  return err;
}

platform::WinError FaultyFileServices::SetFileAttributes(std::string_view path,
                                                         std::uint32_t attributes) {
  return Call(FaultOp::kSetAttributes, [&] { return real_.SetFileAttributes(path, attributes); });
}

platform::WinError FaultyFileServices::DeleteFile(std::string_view path) {
  return Call(FaultOp::kDelete, [&] { return real_.DeleteFile(path); });
}

platform::WinError FaultyFileServices::MoveFileEx(std::string_view from, std::string_view to,
                                                  std::uint32_t flags) {
  return Call(FaultOp::kMove, [&] { return real_.MoveFileEx(from, to, flags); });
}

platform::WinError FaultyFileServices::FlushFolder(std::string_view path) {
  return Call(FaultOp::kFlushFolder, [&] { return real_.FlushFolder(path); });
}

platform::WinError FaultyFileServices::ReadWholeFile(std::string_view path, std::size_t max_size,
                                                     std::string& bytes) {
  return Call(FaultOp::kRead, [&] { return real_.ReadWholeFile(path, max_size, bytes); });
}

platform::WinError FaultyFileServices::DescribeEntry(std::string_view path,
                                                     platform::EntryFacts& facts) {
  return Call(FaultOp::kDescribe, [&] { return real_.DescribeEntry(path, facts); });
}

}  // namespace test_support
