/*
 * Passes file calls on to the real services while recording them, and makes one chosen create,
 * write or close go wrong. These three ask Fires, which counts the calls of each kind and answers
 * true once at most; the others go straight through uncounted. A successful create enters its
 * handle and a close takes it out, so the handles still held at the end were left open.
 */
#include "faulty_file_services.h"

namespace disk_test {

bool FaultyFileServices::Fires(FaultOp op) {
  // The enum value is the index, so calls_ needs one entry for each FaultOp. With op kWrite and
  // nth 3, calls_[1] reaching 3 sets the fault off.
  const int n = ++calls_[static_cast<int>(op)];
  if (fault_ && !fired_ && fault_->op == op && fault_->nth == n) {
    fired_ = true;
    return true;
  }
  return false;
}

platform::WinError FaultyFileServices::GetFileAttributes(std::string_view path,
                                                         std::uint32_t& attributes) {
  return real_.GetFileAttributes(path, attributes);
}

platform::WinError FaultyFileServices::FindFile(std::string_view path, std::uint32_t& attributes) {
  return real_.FindFile(path, attributes);
}

platform::WinError FaultyFileServices::CreateDirectory(std::string_view path) {
  return real_.CreateDirectory(path);
}

platform::WinError FaultyFileServices::CreateFile(std::string_view path,
                                                  platform::FileAccess access,
                                                  platform::FileHandle& handle) {
  // Noted before the fault is tried, so a refused create is listed too.
  create_access_.push_back(access);
  if (Fires(FaultOp::kCreate)) {
    handle = platform::kInvalidFileHandle;
    return fault_->error;
  }
  const platform::WinError err = real_.CreateFile(path, access, handle);
  if (err == platform::kErrorSuccess) open_.insert(handle);
  return err;
}

platform::WinError FaultyFileServices::WriteFile(platform::FileHandle handle,
                                                 std::span<const std::byte> data,
                                                 std::size_t& written) {
  write_sizes_.push_back(data.size());
  if (Fires(FaultOp::kWrite)) {
    if (!fault_->short_write) {
      written = 0;
      return fault_->error;
    }
    // Of a 4-byte write, 2 bytes are passed on; written tells the caller.
    return real_.WriteFile(handle, data.first(data.size() / 2), written);
  }
  const platform::WinError err = real_.WriteFile(handle, data, written);
  if (err == platform::kErrorSuccess && written == data.size()) ++full_writes_;
  return err;
}

platform::WinError FaultyFileServices::CloseHandle(platform::FileHandle handle) {
  // Nothing erased means the handle was never issued here or is already closed.
  if (open_.erase(handle) == 0) ++foreign_closes_;
  // The real handle goes in any case, as a failed CloseHandle leaves no handle behind.
  const platform::WinError err = real_.CloseHandle(handle);
  if (Fires(FaultOp::kClose)) return fault_->error;
  return err;
}

platform::WinError FaultyFileServices::SetFileAttributes(std::string_view path,
                                                         std::uint32_t attributes) {
  return real_.SetFileAttributes(path, attributes);
}

platform::WinError FaultyFileServices::DeleteFile(std::string_view path) {
  return real_.DeleteFile(path);
}

}  // namespace disk_test
