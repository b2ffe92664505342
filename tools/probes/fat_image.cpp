/*
 * Builds a FAT file system in a memory file and copies it to a device. mkfs.fat formats the image
 * and mmd adds the Source folder, both working on the descriptor of the memory file. The image is
 * sparse, so only the part up to its last data has to be written. The copy puts the first sector
 * last, with flushes between the steps, so an interrupted copy does not leave a device that looks
 * complete. The image must be finished before it is written.
 */
#include "exam_disk/probes/fat_image.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "exam_disk/probes/fat_programs.h"
#include "exam_disk/rules/readiness.h"
#include "platform/eintr.h"

namespace exam_disk {
namespace {

// Where the last stretch of data of a sparse file ends.
std::uint64_t DataEnd(int fd) {
  off_t at = 0;
  off_t end = 0;
  // Each round jumps to the next data and then to the hole behind it. With data at 0 to 8192 and
  // 20480 to 24576 the result is 24576; a file that is all hole gives 0.
  while (true) {
    const off_t data = ::lseek(fd, at, SEEK_DATA);
    if (data < 0) return static_cast<std::uint64_t>(end);
    const off_t hole = ::lseek(fd, data, SEEK_HOLE);
    // If the hole cannot be found, the whole size is the cautious answer, as it leaves out no
    // data.
    if (hole < 0) return static_cast<std::uint64_t>(::lseek(fd, 0, SEEK_END));
    end = hole;
    at = hole;
  }
}

bool Run(const char* name, const char* package, const std::vector<std::string>& args, int fd,
         const std::vector<std::string>& env, ImageFailure& failure) {
  const std::optional<std::string> program = FindFatProgram(name);
  const ProgramRun run = program ? RunFatProgram(*program, args, fd, env) : ProgramRun{};
  // A program that was not found and one that could not be started end alike: the caller learns
  // its name and the package to install.
  if (!run.started) {
    failure.missing_program = name;
    failure.package = package;
    return false;
  }
  if (run.exit_status != 0) {
    // A program that failed without a message is at least reported by its name.
    failure.output = run.output.empty() ? std::string(name) : run.output;
    return false;
  }
  return true;
}

int PutAll(int fd, const char* data, std::size_t size, std::uint64_t offset) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t put = platform::linux_impl::RetryOnEintr(
        [&] { return ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset + done)); });
    // A write of 0 bytes sets no errno, so it is reported as a full device instead of being tried
    // for ever.
    if (put <= 0) return put < 0 ? errno : ENOSPC;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

// Copies the bytes from begin up to, but not including, end. Offset is where byte 0 of the source
// belongs, not byte begin: with offset 1048576, source byte 512 goes to 1049088.
int Copy(int from, std::uint64_t begin, std::uint64_t end, int to, std::uint64_t offset) {
  std::vector<char> buffer(1 << 20);
  for (std::uint64_t at = begin; at < end;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end - at));
    const ssize_t got = platform::linux_impl::RetryOnEintr(
        [&] { return ::pread(from, buffer.data(), want, static_cast<off_t>(at)); });
    // The source ended before end, which is an error because the caller counted on the full range.
    if (got <= 0) return got < 0 ? errno : EIO;
    if (const int error = PutAll(to, buffer.data(), static_cast<std::size_t>(got), offset + at);
        error != 0) {
      return error;
    }
    at += static_cast<std::uint64_t>(got);
  }
  return 0;
}

int Flush(int fd) {
  return platform::linux_impl::RetryOnEintr([&] { return ::fsync(fd); }) == 0 ? 0 : errno;
}

}  // namespace

std::optional<FatImage> MakeExamImage(const FatImageRequest& request, ImageFailure& failure) {
  FatImage image;
  image.fd = Fd(::memfd_create("exam-disk-image", MFD_CLOEXEC));
  // ftruncate sets the size without storing anything, so an image as large as the device takes
  // memory only for what the programs write.
  if (!image.fd.valid() || ::ftruncate(image.fd.get(), static_cast<off_t>(request.bytes)) != 0) {
    failure.output = std::string("memory file: ") + std::strerror(errno);
    return std::nullopt;
  }
  // A whole disk keeps no partition table, not even mkfs.fat's made-up one.
  std::vector<std::string> mkfs = {"mkfs.fat",
                                   "-n",
                                   kExamDiskLabel,
                                   "-I",
                                   "--mbr=n",
                                   "-S",
                                   std::to_string(request.sector_size),
                                   "-h",
                                   std::to_string(request.hidden_sectors)};
  if (request.geometry) {
    // mkfs.fat takes the geometry as heads/sectors per track, so the pair (255, 63) becomes
    // "255/63".
    mkfs.insert(mkfs.end(), {"-g", std::to_string(request.geometry->first) + "/" +
                                       std::to_string(request.geometry->second)});
  }
  mkfs.emplace_back(kChildDevicePath);
  if (!Run("mkfs.fat", "dosfstools", mkfs, image.fd.get(), {}, failure)) return std::nullopt;
  // mtools would refuse an image whose size is not whole tracks of its geometry.
  if (!Run("mmd", "mtools", {"mmd", "-i", kChildDevicePath, "::/Source"}, image.fd.get(),
           {"MTOOLS_SKIP_CHECK=1"}, failure)) {
    return std::nullopt;
  }
  // Measured after both programs have run, so that the entry and cluster of the Source folder are
  // included.
  image.used_bytes = DataEnd(image.fd.get());
  return image;
}

// With sectors of 512 bytes and 40960 bytes used, it clears bytes 0 to 512, writes 512 to 40960
// and then 0 to 512 from the image. Nothing beyond used_bytes is touched. Returns 0 or the errno
// of the first step that failed.
int WriteImage(const FatImage& image, int device_fd, std::uint64_t offset, unsigned sector_size) {
  const std::uint64_t first = std::min<std::uint64_t>(sector_size, image.used_bytes);
  const std::vector<char> zeros(first, '\0');
  if (const int error = PutAll(device_fd, zeros.data(), zeros.size(), offset); error != 0) {
    return error;
  }
  // The cleared sector must reach the device before the new content, or an interruption could
  // leave the old boot sector in front of new data.
  if (const int error = Flush(device_fd); error != 0) return error;
  if (const int error = Copy(image.fd.get(), first, image.used_bytes, device_fd, offset);
      error != 0) {
    return error;
  }
  // All other data must be on the device before the boot sector makes it recognisable as a file
  // system.
  if (const int error = Flush(device_fd); error != 0) return error;
  if (const int error = Copy(image.fd.get(), 0, first, device_fd, offset); error != 0) return error;
  return Flush(device_fd);
}

}  // namespace exam_disk
