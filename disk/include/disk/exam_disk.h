#pragma once

#include <cstddef>
#include <string_view>

#include "platform/file_services.h"

namespace disk {

// The fixed paths of the exam disk.
inline constexpr std::string_view kDiskRoot = "A:\\";
inline constexpr std::string_view kRunTagPath = "A:\\RUN.TAG";
inline constexpr std::string_view kRecordFolder = "A:\\Source";
inline constexpr std::string_view kRecordPath = "A:\\Source\\test20.nam";
// Where the record is written before it is renamed to kRecordPath, whole. An 8.3 name in
// capitals, so FAT keeps it without a long name; it never counts as a record.
inline constexpr std::string_view kRecordTempPath = "A:\\Source\\~TEST20.TMP";

// The run tag's content: one line, 13 bytes.
inline constexpr std::string_view kRunTagText = "Torvane KAM\r\n";

// A real login record is a few hundred bytes; a larger file is not read as one.
inline constexpr std::size_t kMaxRecordFileSize = 1024 * 1024;

// The tests never raise: any failure of the query answers false.
bool DirectoryPresent(platform::FileServices& fs, std::string_view path);
bool ExamDiskPresent(platform::FileServices& fs);
bool RunTagExists(platform::FileServices& fs);
// True for a whole login record, and for a file of that name that cannot be read (a
// link, a file this user may not read, a read the disk refuses): it may be one. A file
// that reads but does not decode, what an interrupted login leaves on FAT (0 bytes, cut
// short), is no login: the next login replaces it.
bool LoginRecordExists(platform::FileServices& fs);

// Why drive A: cannot be used, for telling staff: kErrorSuccess when the disk is there,
// kErrorNotReady for no disk, kErrorAccessDenied for a disk this user may not read.
platform::WinError ExamDiskAccess(platform::FileServices& fs);

// What the login record's name holds.
enum class RecordState {
  kNone,        // no file of that name (a folder of that name is none either)
  kWhole,       // a record that decodes
  kNotWhole,    // a file that reads but does not decode: an interrupted login
  kUnreadable,  // a file that cannot be read
};
RecordState LoginRecordState(platform::FileServices& fs);

enum class [[nodiscard]] TagPlacement{
    kPlaced,
    // Another copy of the program created the tag after RunTagExists was asked: that copy
    // holds the disk, and this one must end as it would have at the test.
    kTakenByAnotherCopy,
};

// Creates the tag only where there is none, so that of copies started together on one
// disk exactly one places it. The root folder is flushed before the tag is closed, so that
// the tag's cluster is in the FAT on the disk before its entry names it. Raises
// InOutError for a failed create, write, flush or close (the file is closed before), and
// for a folder named RUN.TAG.
TagPlacement PlaceRunTag(platform::FileServices& fs);
// Never raises: gives kErrorSuccess when no tag is left on the disk (there was none, or it
// was removed and the root folder flushed, so that a disk taken out once the program has
// ended is not left with it), else the number of the step that failed.
[[nodiscard]] platform::WinError RemoveRunTag(platform::FileServices& fs);

}  // namespace disk
