#pragma once

#include <string_view>

#include "platform/file_services.h"

namespace disk {

// Writes A:\Source\test20.nam from three code page 936 byte strings. When it returns, the
// whole record and the entries that name it are on the disk. The cells are written
// under a temporary name, each in a write of its own, and flushed; a file already under
// the record's name is deleted, and the temporary renamed to it in one step, so that a
// kill or power cut at any moment leaves the record that was there, no record, or the
// whole new record. Each step is flushed before the next begins, in the order that
// leaves FAT consistent (a new folder before anything in it, the clusters before the
// entries that name them).
// Raises FolderCreationError("Cannot create A:\Source") when the folder cannot be
// made and InOutError for a failed create, write, flush, close or rename; what the
// failed write made is closed and deleted before the error is raised.
void WriteLoginRecord(platform::FileServices& fs, std::string_view ticket, std::string_view name,
                      std::string_view paper_code);

}  // namespace disk
