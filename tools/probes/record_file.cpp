#include "exam_disk/probes/record_file.h"

#include <array>

#include "exam_disk/words/io_error_text.h"
#include "exam_disk/words/staff_text.h"
#include "platform/host_files.h"

namespace exam_disk {
namespace {

// What an entry that is not a plain file is, and why it was not read: each a whole
// message of its own, so that no sentence is put together from pieces.
struct KindTexts {
  platform::EntryKind kind;
  const char* noun;      // "a folder"
  const char* not_read;  // "a folder, not read"
};

constexpr std::array<KindTexts, 6> kKindTexts = {{
    {platform::EntryKind::kLinkedFile, N_("a file with more than one link"),
     N_("a file with more than one link, not read")},
    {platform::EntryKind::kFolder, N_("a folder"), N_("a folder, not read")},
    {platform::EntryKind::kSymbolicLink, N_("a symbolic link"), N_("a symbolic link, not read")},
    {platform::EntryKind::kFifo, N_("a FIFO"), N_("a FIFO, not read")},
    {platform::EntryKind::kSocket, N_("a socket"), N_("a socket, not read")},
    {platform::EntryKind::kDevice, N_("a device"), N_("a device, not read")},
}};

// nullptr for a plain file.
const KindTexts* TextsOf(platform::EntryKind kind) {
  for (const KindTexts& texts : kKindTexts) {
    if (texts.kind == kind) return &texts;
  }
  return nullptr;
}

template <typename Describe>
FileContent Explained(platform::WinError error, std::string bytes, Describe describe) {
  if (error == platform::kErrorSuccess) return bytes;
  platform::EntryFacts facts;
  std::optional<platform::EntryKind> kind;
  if (describe(facts) == platform::kErrorSuccess) kind = facts.kind;
  return ReadProblem{NotReadText(error, kind), error, kind};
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
  if (const KindTexts* texts = TextsOf(kind)) return StaffText(texts->noun);
  return std::nullopt;
}

std::string NotReadText(platform::WinError error, std::optional<platform::EntryKind> kind) {
  if (error == platform::kErrorFileTooLarge) {
    return Fill(StaffText("larger than %s bytes, not a login record"),
                {std::to_string(kMaxRecordFileSize)});
  }
  if (error == platform::kErrorAccessDenied && kind) {
    if (const KindTexts* texts = TextsOf(*kind)) return StaffText(texts->not_read);
  }
  if (error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound) {
    return StaffText("not found");
  }
  if (error == platform::kErrorAccessDenied) return StaffText("access denied");
  return IoErrorStaffText(error);
}

}  // namespace exam_disk
