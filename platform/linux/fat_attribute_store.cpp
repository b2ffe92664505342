/*
 * Reads and writes the DOS attribute bits of an open descriptor through the FAT ioctls, turning
 * errno failures into Windows error numbers. Both operations start from the driver's raw bits:
 * reading narrows them, writing merges into them, then reads them again to compare.
 */
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos_attributes.h"
#include "platform/errno_error.h"
#include "platform/file_services.h"

namespace platform {
namespace {

WinError ReadRaw(int fd, std::uint32_t& raw) {
  raw = 0;
  if (ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &raw) != 0) return WinErrorFromErrno(errno);
  return kErrorSuccess;
}

}  // namespace

WinError FatAttributeStore::Get(int fd, std::uint32_t& attributes) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return WinErrorFromErrno(errno);
  std::uint32_t raw = 0;
  if (const WinError e = ReadRaw(fd, raw); e != kErrorSuccess) return e;
  // The file type from fstat decides the directory bit; of the raw value, only the settable bits
  // reach the caller.
  attributes = (raw & kAttrSettable) | (S_ISDIR(st.st_mode) ? kAttrDirectory : 0);
  return kErrorSuccess;
}

WinError FatAttributeStore::Set(int fd, std::uint32_t attributes) {
  std::uint32_t before = 0;
  if (const WinError e = ReadRaw(fd, before); e != kErrorSuccess) return e;
  // The driver keeps the volume and directory bits; pass them on unchanged.
  std::uint32_t wanted = (before & ~kAttrSettable) | (attributes & kAttrSettable);
  if (ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &wanted) != 0) return WinErrorFromErrno(errno);
  std::uint32_t after = 0;
  if (const WinError e = ReadRaw(fd, after); e != kErrorSuccess) return e;
  // If 0x01 was asked for and 0x20 comes back, the ioctl reported success without effect.
  if ((after & kAttrSettable) != (attributes & kAttrSettable)) return kErrorAccessDenied;
  return kErrorSuccess;
}

}  // namespace platform
