/*
 * Reads the bytes of a login record from the host or from a drive, and turns a failed read into a
 * short phrase for the user. Both readers end in Explained, which looks up what kind of entry the
 * path names only after the read has failed. NotReadText then chooses the words from the error
 * and, where it is known, that kind.
 */
#include "exam_disk/record_file.h"

#include "disk/io_error.h"
#include "platform/host_files.h"

namespace exam_disk {
namespace {

template <typename Describe>
FileContent Explained(platform::WinError error, std::string bytes, Describe describe) {
  if (error == platform::kErrorSuccess) return bytes;
  platform::EntryFacts facts;
  std::optional<platform::EntryKind> kind;
  // If the description fails as well, kind stays empty and the phrase rests on the read error
  // alone.
  if (describe(facts) == platform::kErrorSuccess) kind = facts.kind;
  return ReadProblem{NotReadText(error, kind)};
}

}  // namespace

FileContent ReadHostRecordFile(const std::string& path) {
  std::string bytes;
  const platform::WinError error = platform::ReadHostFile(path, kMaxRecordFileSize, bytes);
  return Explained(error, std::move(bytes), [&](platform::EntryFacts& facts) {
    return platform::DescribeHostFile(path, facts);
  });
}

FileContent ReadDriveRecordFile(platform::FileServices& fs, std::string_view drive_path) {
  std::string bytes;
  const platform::WinError error = fs.ReadWholeFile(drive_path, kMaxRecordFileSize, bytes);
  return Explained(error, std::move(bytes), [&](platform::EntryFacts& facts) {
    return fs.DescribeEntry(drive_path, facts);
  });
}

std::optional<std::string> KindText(platform::EntryKind kind) {
  switch (kind) {
    case platform::EntryKind::kFile:
      // A plain file has no text of its own, so a refused read of one is not blamed on its kind.
      return std::nullopt;
    case platform::EntryKind::kLinkedFile:
      return "a file with more than one link";
    case platform::EntryKind::kFolder:
      return "a folder";
    case platform::EntryKind::kSymbolicLink:
      return "a symbolic link";
    case platform::EntryKind::kFifo:
      return "a FIFO";
    case platform::EntryKind::kSocket:
      return "a socket";
    case platform::EntryKind::kDevice:
      return "a device";
  }
  return std::nullopt;
}

std::string NotReadText(platform::WinError error, std::optional<platform::EntryKind> kind) {
  if (error == platform::kErrorFileTooLarge) {
    return "larger than " + std::to_string(kMaxRecordFileSize) + " bytes, not a login record";
  }
  // Only a refused read is explained by kind: a folder gives "a folder, not read", while a plain
  // file falls through to "access denied".
  if (error == platform::kErrorAccessDenied && kind) {
    if (const std::optional<std::string> text = KindText(*kind)) return *text + ", not read";
  }
  switch (platform::Number(error)) {
    case 2:
    case 3:
      return "not found";
    case 5:
      return "access denied";
    default:
      return disk::IoErrorText(error);
  }
}

}  // namespace exam_disk
