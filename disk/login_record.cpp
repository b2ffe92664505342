#include "disk/login_record.h"

#include <cstddef>
#include <span>
#include <string>

#include "disk/exam_disk.h"
#include "disk/io_error.h"
#include "disk/record_layout.h"

namespace disk {

namespace {

using platform::kErrorSuccess;
using platform::WinError;

// Closes (when still open) and deletes what a failed write leaves under `path`, so that
// neither a temporary nor an unflushed record stays behind; a retry writes it anew. The
// results are ignored: the error being raised is the one that counts.
[[noreturn]] void Discard(platform::FileServices& fs, platform::FileHandle handle,
                          std::string_view path, WinError err) {
  if (handle != platform::kInvalidFileHandle) {
    (void)fs.CloseHandle(handle);
  }
  (void)fs.DeleteFile(path);
  throw InOutError(err);
}

// The record's cells under the temporary name, each in a write of its own, then flushed
// and closed. Opened for reading and writing, as the record always was.
void WriteTemporary(platform::FileServices& fs, std::string_view ticket, std::string_view name,
                    std::string_view paper_code) {
  // What a killed run left under the temporary name goes first. What cannot go (a
  // read-only file, a folder, a file with other links) stops the write: it is never
  // written through.
  if (const WinError err = fs.DeleteFile(kRecordTempPath);
      err != kErrorSuccess && err != platform::kErrorFileNotFound) {
    throw InOutError(err);
  }
  platform::FileHandle handle = platform::kInvalidFileHandle;
  if (const WinError err = fs.CreateFile(kRecordTempPath, platform::FileAccess::kReadWrite,
                                         platform::Disposition::kCreateNew, handle);
      err != kErrorSuccess) {
    throw InOutError(err);
  }

  // Unbuffered: every cell goes to the system in a write of its own.
  const std::string record = LoginRecordBytes(ticket, name, paper_code);
  for (std::size_t at = 0; at < record.size(); at += kCellSize) {
    const std::string_view cell = std::string_view(record).substr(at, kCellSize);
    std::size_t written = 0;
    const WinError err =
        fs.WriteFile(handle, std::as_bytes(std::span(cell.data(), cell.size())), written);
    if (err != kErrorSuccess) {
      Discard(fs, handle, kRecordTempPath, err);
    }
    if (written != cell.size()) {
      Discard(fs, handle, kRecordTempPath, kShortWrite);
    }
  }

  // The cells and the clusters that hold them reach the disk before any entry of the
  // record's name can point at them.
  if (const WinError err = fs.FlushFileBuffers(handle); err != kErrorSuccess) {
    Discard(fs, handle, kRecordTempPath, err);
  }
  if (const WinError err = fs.CloseHandle(handle); err != kErrorSuccess) {
    Discard(fs, platform::kInvalidFileHandle, kRecordTempPath, err);
  }
}

}  // namespace

void WriteLoginRecord(platform::FileServices& fs, std::string_view ticket, std::string_view name,
                      std::string_view paper_code) {
  bool folder_created = false;
  if (!DirectoryPresent(fs, kRecordFolder)) {
    if (fs.CreateDirectory(kRecordFolder) != kErrorSuccess) {
      throw platform::ProgramError("Cannot create " + std::string(kRecordFolder));
    }
    folder_created = true;
  }

  WriteTemporary(fs, ticket, name, paper_code);

  // One step from the earlier state (no record, or the one that was there) to the whole
  // new record: a kill or power cut leaves one or the other, never a part.
  if (const WinError err =
          fs.MoveFileEx(kRecordTempPath, kRecordPath,
                        platform::kMoveFileReplaceExisting | platform::kMoveFileWriteThrough);
      err != kErrorSuccess) {
    // Renamed, but not written through: the record goes, as after a failed folder flush.
    if (fs.DeleteFile(kRecordTempPath) == platform::kErrorFileNotFound) {
      Discard(fs, platform::kInvalidFileHandle, kRecordPath, err);
    }
    throw InOutError(err);
  }
  // Written only once the entries that name it are on the disk too: the record's in its
  // folder, and the folder's in the root when it is new. A record not known to be there
  // is not left to count as a login.
  if (const WinError err = fs.FlushFolder(kRecordFolder); err != kErrorSuccess) {
    Discard(fs, platform::kInvalidFileHandle, kRecordPath, err);
  }
  if (folder_created) {
    if (const WinError err = fs.FlushFolder(kDiskRoot); err != kErrorSuccess) {
      Discard(fs, platform::kInvalidFileHandle, kRecordPath, err);
    }
  }
}

}  // namespace disk
