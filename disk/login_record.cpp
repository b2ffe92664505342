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

  // The clusters the cells took are on the disk, in the FAT, before any entry names them:
  // the folder's flush writes the FAT while the temporary's entry still says it is empty
  // (on FAT a file's size and first cluster reach its entry only when the file itself is
  // flushed); the file's flush then writes the cells and the entry that names them.
  if (const WinError err = fs.FlushFolder(kRecordFolder); err != kErrorSuccess) {
    Discard(fs, handle, kRecordTempPath, err);
  }
  if (const WinError err = fs.FlushFileBuffers(handle); err != kErrorSuccess) {
    Discard(fs, handle, kRecordTempPath, err);
  }
  if (const WinError err = fs.CloseHandle(handle); err != kErrorSuccess) {
    Discard(fs, platform::kInvalidFileHandle, kRecordTempPath, err);
  }
}

// A file under the record's name that is there before the new one: one that does not
// decode (a whole one ends the program at start), or one another copy wrote meanwhile. It
// goes, and its going is on the disk, before the new record takes the name, so that the
// clusters it frees are never free while an entry still names them; until the rename a
// cut leaves no record, which the next login writes again.
// Only a plain file goes; anything else under the name (a folder, a link) is left for the
// rename to refuse, untouched.
void RemoveEarlierRecord(platform::FileServices& fs) {
  platform::EntryFacts facts;
  if (fs.DescribeEntry(kRecordPath, facts) != kErrorSuccess ||
      facts.kind != platform::EntryKind::kFile) {
    return;
  }
  if (const WinError err = fs.DeleteFile(kRecordPath); err != kErrorSuccess) {
    Discard(fs, platform::kInvalidFileHandle, kRecordTempPath, err);
  }
  if (const WinError err = fs.FlushFolder(kRecordFolder); err != kErrorSuccess) {
    Discard(fs, platform::kInvalidFileHandle, kRecordTempPath, err);
  }
}

}  // namespace

void WriteLoginRecord(platform::FileServices& fs, std::string_view ticket, std::string_view name,
                      std::string_view paper_code) {
  // Every step below works on the disk the first one found. Without a disk the steps fail
  // on their own.
  const platform::DriveHold hold(fs);
  if (!DirectoryPresent(fs, kRecordFolder)) {
    if (const WinError err = fs.CreateDirectory(kRecordFolder); err != kErrorSuccess) {
      throw FolderCreationError("Cannot create " + std::string(kRecordFolder), err);
    }
    // The new folder's own cluster, then the root's entry that names it, are on the disk
    // before anything is written into it.
    if (const WinError err = fs.FlushFolder(kRecordFolder); err != kErrorSuccess) {
      throw InOutError(err);
    }
    if (const WinError err = fs.FlushFolder(kDiskRoot); err != kErrorSuccess) {
      throw InOutError(err);
    }
  }

  WriteTemporary(fs, ticket, name, paper_code);
  RemoveEarlierRecord(fs);

  // One step from the earlier state (no record) to the whole new record: a kill or power
  // cut leaves one or the other, never a part.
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
  // Written only once the folder no longer holds the temporary's name either. A record not
  // known to be there is not left to count as a login.
  if (const WinError err = fs.FlushFolder(kRecordFolder); err != kErrorSuccess) {
    Discard(fs, platform::kInvalidFileHandle, kRecordPath, err);
  }
}

}  // namespace disk
