#pragma once

#include <string_view>

#include "platform/file_services.h"

namespace disk {

// The fixed paths of the exam disk.
inline constexpr std::string_view kDiskRoot = "A:\\";
inline constexpr std::string_view kRunTagPath = "A:\\RUN.TAG";
inline constexpr std::string_view kRecordFolder = "A:\\Source";
inline constexpr std::string_view kRecordPath = "A:\\Source\\test20.nam";

// The run tag's content: one line, 13 bytes.
inline constexpr std::string_view kRunTagText = "Torvane KAM\r\n";

// The tests never raise: any failure of the query answers false.
bool DirectoryPresent(platform::FileServices& fs, std::string_view path);
bool ExamDiskPresent(platform::FileServices& fs);
bool RunTagExists(platform::FileServices& fs);
bool LoginRecordExists(platform::FileServices& fs);

// Raises InOutError for a failed create, write or close; the file is closed before.
void PlaceRunTag(platform::FileServices& fs);
// Never raises.
void RemoveRunTag(platform::FileServices& fs);

}  // namespace disk
