#include "disk/exam_disk.h"

#include <cstddef>
#include <span>

#include "disk/io_error.h"
#include "disk/record_layout.h"

namespace disk {

namespace {

constexpr std::uint32_t kRunTagAttributes =
    platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem;

// A directory entry of that name that is not a folder; content and attributes do not matter.
bool FilePresent(platform::FileServices& fs, std::string_view path) {
  std::uint32_t attributes = 0;
  return fs.FindFile(path, attributes) == platform::kErrorSuccess &&
         (attributes & platform::kAttrDirectory) == 0;
}

}  // namespace

bool DirectoryPresent(platform::FileServices& fs, std::string_view path) {
  std::uint32_t attributes = 0;
  return fs.GetFileAttributes(path, attributes) == platform::kErrorSuccess &&
         (attributes & platform::kAttrDirectory) != 0;
}

bool ExamDiskPresent(platform::FileServices& fs) { return DirectoryPresent(fs, kDiskRoot); }

bool RunTagExists(platform::FileServices& fs) { return FilePresent(fs, kRunTagPath); }

bool LoginRecordExists(platform::FileServices& fs) {
  const RecordState state = LoginRecordState(fs);
  return state == RecordState::kWhole || state == RecordState::kUnreadable;
}

platform::WinError ExamDiskAccess(platform::FileServices& fs) {
  std::uint32_t attributes = 0;
  return fs.GetFileAttributes(kDiskRoot, attributes);
}

RecordState LoginRecordState(platform::FileServices& fs) {
  if (!FilePresent(fs, kRecordPath)) return RecordState::kNone;
  std::string bytes;
  const platform::WinError err = fs.ReadWholeFile(kRecordPath, kMaxRecordFileSize, bytes);
  if (err == platform::kErrorFileTooLarge) return RecordState::kNotWhole;
  if (err != platform::kErrorSuccess) return RecordState::kUnreadable;
  return DecodeLoginRecord(bytes).ok() ? RecordState::kWhole : RecordState::kNotWhole;
}

TagPlacement PlaceRunTag(platform::FileServices& fs) {
  // Every step works on the disk the first one found.
  const platform::DriveHold hold(fs);
  platform::FileHandle handle = platform::kInvalidFileHandle;
  if (const platform::WinError err = fs.CreateFile(kRunTagPath, platform::FileAccess::kWrite,
                                                   platform::Disposition::kCreateNew, handle);
      err != platform::kErrorSuccess) {
    // A folder of that name is no tag, and nothing can be placed there.
    if (err == platform::kErrorFileExists && !DirectoryPresent(fs, kRunTagPath)) {
      return TagPlacement::kTakenByAnotherCopy;
    }
    throw InOutError(err == platform::kErrorFileExists ? platform::kErrorAccessDenied : err);
  }

  // The tag is a buffered text file: writing the line only fills the buffer, and closing
  // hands the whole buffer to the system in one write before the handle is closed. As with
  // the runtime's text files, a write that stores fewer bytes than the buffer holds is
  // reported as 101 ("Disk full"), a refused write with the system's number. The handle is
  // closed in either case before the error is raised, so that RemoveRunTag can still delete
  // what was left behind.
  const auto bytes = std::as_bytes(std::span(kRunTagText.data(), kRunTagText.size()));
  std::size_t written = 0;
  platform::WinError err = fs.WriteFile(handle, bytes, written);
  if (err == platform::kErrorSuccess && written != bytes.size()) {
    err = kShortWrite;
  }
  // The cluster the line took is in the FAT on the disk before the tag's entry can name
  // it: the root's flush writes the FAT while that entry still says the tag is empty, and
  // the entry follows whenever the system writes it. A cut never leaves the tag's entry
  // naming a free cluster, which the system would take for damage.
  if (err == platform::kErrorSuccess) err = fs.FlushFolder(kDiskRoot);
  if (err != platform::kErrorSuccess) {
    (void)fs.CloseHandle(handle);
    throw InOutError(err);
  }
  if (const platform::WinError close_err = fs.CloseHandle(handle);
      close_err != platform::kErrorSuccess) {
    throw InOutError(close_err);
  }

  // The result is ignored: a disk that keeps the tag visible still carries it.
  (void)fs.SetFileAttributes(kRunTagPath, kRunTagAttributes);
  return TagPlacement::kPlaced;
}

platform::WinError RemoveRunTag(platform::FileServices& fs) {
  // The tests and the steps look at one and the same disk.
  const platform::DriveHold hold(fs);
  if (!RunTagExists(fs)) {
    return platform::kErrorSuccess;
  }
  // Clearing read-only is what allows the deletion. When the deletion is refused for the
  // read-only bit that could not be cleared, the clearing's failure is the reason (a
  // write-protected disk).
  const platform::WinError cleared = fs.SetFileAttributes(kRunTagPath, platform::kAttrArchive);
  if (const platform::WinError err = fs.DeleteFile(kRunTagPath); err != platform::kErrorSuccess) {
    return err == platform::kErrorAccessDenied && cleared != platform::kErrorSuccess ? cleared
                                                                                     : err;
  }
  return fs.FlushFolder(kDiskRoot);
}

}  // namespace disk
