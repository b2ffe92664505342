#pragma once

#include <string_view>

#include "platform/file_services.h"

namespace disk {

// Writes A:\Source\test20.nam from three code page 936 byte strings, each cell in a
// write of its own. Raises platform::ProgramError("Cannot create A:\Source") when the
// folder cannot be made and InOutError for a failed create, write or close; an
// incomplete record is closed and deleted before the error is raised.
void WriteLoginRecord(platform::FileServices& fs, std::string_view ticket, std::string_view name,
                      std::string_view paper_code);

}  // namespace disk
