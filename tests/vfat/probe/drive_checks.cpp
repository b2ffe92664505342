/*
 * Looks at a placed run tag from two sides: by its path on the mount through the vfat driver, and
 * by its A: name through the file services. Results go into the caller's Checks. ExpectPlaced
 * comes first, since ExpectPlacedTag only looks and places nothing.
 */
#include "drive_checks.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "disk/exam_disk.h"
#include "fat_view.h"

namespace vfat_probe {
namespace {

constexpr std::uint32_t kTagAttributes = 0x07;  // read-only + hidden + system

}  // namespace

bool Lists(const std::filesystem::path& folder, const std::string& name) {
  const std::vector<std::string> names = EntryNames(folder);
  return std::find(names.begin(), names.end(), name) != names.end();
}

void ExpectPlaced(Checks& c, const std::string& what, Drive& d) {
  // Stays false unless the call returns kPlaced; kTakenByAnotherCopy raises nothing, so only the
  // second check fails on it.
  bool placed = false;
  ExpectNoError(c, what,
                [&] { placed = disk::PlaceRunTag(*d.files) == disk::TagPlacement::kPlaced; });
  c.Expect(placed, what + " found the name free");
}

void ExpectPlacedTag(Checks& c, Drive& d) {
  const auto attributes = FatAttributes(d.Tag());
  // An empty optional equals no value, so a tag that can't be opened fails here and is shown as
  // "none".
  c.Expect(attributes == kTagAttributes, "RUN.TAG's FAT attributes are exactly 0x07, got " +
                                             (attributes ? Hex(*attributes) : std::string("none")));
  std::uint32_t reported = 0;
  const bool answered =
      d.files->GetFileAttributes(disk::kRunTagPath, reported) == platform::kErrorSuccess;
  c.Expect(answered && reported == kTagAttributes,
           "the file services report RUN.TAG as 0x07, got " + Hex(reported));
  c.Expect(FileBytes(d.Tag()) == disk::kRunTagText,
           "RUN.TAG holds the 13 bytes \"Torvane KAM\\r\\n\"");
  c.Expect(Lists(d.root, "RUN.TAG"), "the root lists RUN.TAG under that name");
  c.Expect(disk::RunTagExists(*d.files), "RunTagExists finds the hidden, system, read-only tag");
}

}  // namespace vfat_probe
