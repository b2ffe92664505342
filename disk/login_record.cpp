#include "disk/login_record.h"

#include <cstddef>
#include <span>
#include <string>

#include "disk/exam_disk.h"
#include "disk/io_error.h"
#include "disk/record_layout.h"

namespace disk {

namespace {

// Closes (when still open) and deletes a record whose writing failed, so that no
// incomplete record is left for LoginRecordExists to find; a retry writes it anew. Both
// results are ignored: the error being raised is the one that counts.
[[noreturn]] void DiscardRecord(platform::FileServices& fs, platform::FileHandle handle,
                                platform::WinError err) {
  if (handle != platform::kInvalidFileHandle) {
    (void)fs.CloseHandle(handle);
  }
  (void)fs.DeleteFile(kRecordPath);
  throw InOutError(err);
}

}  // namespace

void WriteLoginRecord(platform::FileServices& fs, std::string_view ticket, std::string_view name,
                      std::string_view paper_code) {
  if (!DirectoryPresent(fs, kRecordFolder) &&
      fs.CreateDirectory(kRecordFolder) != platform::kErrorSuccess) {
    throw platform::ProgramError("Cannot create " + std::string(kRecordFolder));
  }

  platform::FileHandle handle = platform::kInvalidFileHandle;
  if (const platform::WinError err =
          fs.CreateFile(kRecordPath, platform::FileAccess::kReadWrite, handle);
      err != platform::kErrorSuccess) {
    throw InOutError(err);
  }

  // Unbuffered: every cell goes to the system in a write of its own.
  const std::string record = LoginRecordBytes(ticket, name, paper_code);
  for (std::size_t at = 0; at < record.size(); at += kCellSize) {
    const std::string_view cell = std::string_view(record).substr(at, kCellSize);
    std::size_t written = 0;
    const platform::WinError err =
        fs.WriteFile(handle, std::as_bytes(std::span(cell.data(), cell.size())), written);
    if (err != platform::kErrorSuccess) {
      DiscardRecord(fs, handle, err);
    }
    if (written != cell.size()) {
      DiscardRecord(fs, handle, kShortWrite);
    }
  }

  if (const platform::WinError err = fs.CloseHandle(handle); err != platform::kErrorSuccess) {
    DiscardRecord(fs, platform::kInvalidFileHandle, err);
  }
}

}  // namespace disk
