#pragma once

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

// The tests never raise: any failure of the query answers false.
bool DirectoryPresent(platform::FileServices& fs, std::string_view path);
bool ExamDiskPresent(platform::FileServices& fs);
bool RunTagExists(platform::FileServices& fs);
bool LoginRecordExists(platform::FileServices& fs);

enum class [[nodiscard]] TagPlacement{
    kPlaced,
    // Another copy of the program created the tag after RunTagExists was asked: that copy
    // holds the disk, and this one must end as it would have at the test.
    kTakenByAnotherCopy,
};

// Creates the tag only where there is none, so that of copies started together on one
// disk exactly one places it. Raises InOutError for a failed create, write or close (the
// file is closed before), and for a folder named RUN.TAG.
TagPlacement PlaceRunTag(platform::FileServices& fs);
// Never raises. Flushes the root folder after the removal, so that a disk taken out once
// the program has ended is not left with the tag.
void RemoveRunTag(platform::FileServices& fs);

}  // namespace disk
