#include "exam_disk/rules/stick_rules.h"

#include <algorithm>
#include <utility>

#include "exam_disk/rules/mount_table.h"

namespace exam_disk {
namespace {

DeviceNumber NumberOf(const BlockDevice& device) { return {device.major, device.minor}; }

bool Has(const std::vector<StackedDevice>& stacked, const BlockDevice& device) {
  return std::any_of(stacked.begin(), stacked.end(),
                     [&](const StackedDevice& s) { return s.device == device; });
}

// Mount points of the system's own file systems.
bool IsSystemMountPoint(const std::string& mount_point) {
  for (const char* system : {"/", "/boot", "/boot/efi", "/usr", "/var", "/home", "/opt", "/srv"}) {
    if (mount_point == system) return true;
  }
  return false;
}

bool AnyUse(const StickLayout& layout, DeviceUse::Kind kind) {
  return std::any_of(layout.uses.begin(), layout.uses.end(),
                     [&](const DeviceUse& use) { return use.kind == kind; });
}

bool SystemUse(const StickLayout& layout) {
  return std::any_of(layout.uses.begin(), layout.uses.end(), [](const DeviceUse& use) {
    return use.kind == DeviceUse::Kind::kSwap ||
           (use.kind == DeviceUse::Kind::kMount && use.owner.empty() &&
            IsSystemMountPoint(use.where));
  });
}

}  // namespace

std::vector<StackedDevice> StackedDevices(const std::vector<BlockDevice>& own,
                                          const std::vector<LoopLink>& loops) {
  std::vector<StackedDevice> stacked;
  for (const BlockDevice& device : own) stacked.push_back({device, ""});
  // A loop over a loop over the stick is found once the inner loop is in the list.
  for (std::size_t at = 0; at < stacked.size(); ++at) {
    const StackedDevice base = stacked[at];
    for (const LoopLink& link : loops) {
      if (!link.backing || *link.backing != NumberOf(base.device) || Has(stacked, link.loop)) {
        continue;
      }
      const std::string through = base.through.empty() ? link.loop.Path() : base.through;
      stacked.push_back({link.loop, through});
      for (const BlockDevice& partition : link.partitions) stacked.push_back({partition, through});
    }
  }
  return stacked;
}

std::vector<DeviceUse> FindUses(const std::vector<StackedDevice>& stacked,
                                const std::vector<NamespaceMountInfo>& namespaces,
                                const std::vector<DeviceNumber>& swaps) {
  std::vector<DeviceUse> uses;
  std::vector<std::pair<std::string, std::string>> seen;  // device and mount point
  for (const NamespaceMountInfo& space : namespaces) {
    for (const MountEntry& mount : ParseMountInfo(space.mountinfo)) {
      for (const StackedDevice& s : stacked) {
        if (NumberOf(s.device) != DeviceNumber{mount.major, mount.minor}) continue;
        std::pair<std::string, std::string> key{s.device.Path(), mount.mount_point};
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        uses.push_back(
            {DeviceUse::Kind::kMount, s.device.Path(), mount.mount_point, space.owner, s.through});
      }
    }
  }
  for (const StackedDevice& s : stacked) {
    if (s.through == s.device.Path()) {
      uses.push_back({DeviceUse::Kind::kLoop, s.device.Path(), "", "", s.through});
    }
  }
  for (const StackedDevice& s : stacked) {
    if (std::find(swaps.begin(), swaps.end(), NumberOf(s.device)) != swaps.end()) {
      uses.push_back({DeviceUse::Kind::kSwap, s.device.Path(), "", "", s.through});
    }
  }
  return uses;
}

std::vector<Refusal> FindRefusals(const StickLayout& layout) {
  std::vector<Refusal> refusals;
  const bool system = layout.in_use_by_system || SystemUse(layout);
  const bool mounted = AnyUse(layout, DeviceUse::Kind::kMount);
  if (system) refusals.push_back(Refusal::kSystemDisk);
  if (!layout.removable) refusals.push_back(Refusal::kNotRemovable);
  if (mounted) refusals.push_back(Refusal::kMounted);
  if (AnyUse(layout, DeviceUse::Kind::kLoop)) refusals.push_back(Refusal::kLoopDevice);
  // A mount, swap or device mapper holds the device too; only an exclusive holder that
  // none of them explains needs a word of its own.
  if (!layout.held_exclusively && !system && !mounted) refusals.push_back(Refusal::kInUse);
  if (!layout.writable) refusals.push_back(Refusal::kWriteProtected);
  if (layout.partitions > 1 || layout.named_partition_is_other) {
    refusals.push_back(Refusal::kSeveralPartitions);
  }
  if (layout.partitions == 0 && layout.partition_table) {
    refusals.push_back(Refusal::kEmptyPartitionTable);
  }
  return refusals;
}

LayoutKind LayoutOf(const StickLayout& layout) {
  if (layout.partitions > 1 || layout.named_partition_is_other) {
    return LayoutKind::kSeveralPartitions;
  }
  if (layout.partitions == 1) return LayoutKind::kOnePartition;
  return layout.partition_table ? LayoutKind::kEmptyPartitionTable : LayoutKind::kWholeDevice;
}

std::vector<IdentityChange> IdentityChanges(const StickIdentity& shown, const StickIdentity& now) {
  std::vector<IdentityChange> changes;
  const bool gone = !now.by_number || now.held_size == 0;
  if (gone) changes.push_back(IdentityChange::kGone);
  if (!now.by_number) return changes;
  const bool other_name = !shown.by_number || shown.by_number->name != now.by_number->name;
  const bool number_moved = now.held_diskseq && now.diskseq && *now.held_diskseq != *now.diskseq;
  const bool sequence_moved = shown.diskseq != now.diskseq;
  if (other_name || number_moved || sequence_moved) changes.push_back(IdentityChange::kOtherDisk);
  if (!gone && (now.size != shown.size || now.held_size != shown.held_size)) {
    changes.push_back(IdentityChange::kSize);
  }
  if (now.serial != shown.serial) changes.push_back(IdentityChange::kSerial);
  return changes;
}

}  // namespace exam_disk
