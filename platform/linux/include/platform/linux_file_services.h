#pragma once

#include <memory>

#include "platform/drive.h"
#include "platform/file_services.h"

namespace platform {

// Which attribute store the file services use. kByFileSystem, what MakeFileServices
// gives, picks per file: FAT ioctls on a FAT mount, the Samba extended attribute
// elsewhere. The others force one store, so that behaviour tests can pin a backend.
enum class AttributeBackend { kByFileSystem, kFat, kXattr };

std::unique_ptr<FileServices> MakeLinuxFileServices(const DriveA& drive, AttributeBackend backend);

}  // namespace platform
