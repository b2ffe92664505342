#include <fcntl.h>
#include <mntent.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "disk/exam_disk.h"
#include "exam_disk/commands/cli.h"
#include "exam_disk/commands/commands.h"
#include "exam_disk/commands/check_report.h"
#include "exam_disk/probes/device_probe.h"
#include "exam_disk/rules/record_text.h"
#include "exam_disk/words/staff_text.h"
#include "exam_disk/probes/volume_label.h"

namespace exam_disk {
namespace {

namespace fs = std::filesystem;

// drive A:'s folder as mountinfo spells a mount point: absolute, links resolved.
std::string MountPointSpelling(const fs::path& root) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(fs::absolute(root, error), error);
  if (error) resolved = root.lexically_normal();
  std::string text = resolved.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// An account given by name or number.
std::optional<std::uint32_t> AccountId(const std::string& account) {
  if (const passwd* entry = ::getpwnam(account.c_str())) return entry->pw_uid;
  std::uint32_t uid = 0;
  const auto [end, error] = std::from_chars(account.data(), account.data() + account.size(), uid);
  if (error == std::errc() && end == account.data() + account.size() && !account.empty()) {
    return uid;
  }
  return std::nullopt;
}

std::string AccountName(std::uint32_t uid) {
  if (const passwd* entry = ::getpwuid(uid)) return entry->pw_name;
  return std::to_string(uid);
}

// The line of /etc/fstab for drive A:'s folder, if there is one: its uid= names the
// account the disk is mounted for.
struct FstabLine {
  bool found = false;
  std::optional<std::string> uid;
};
FstabLine FstabLineFor(const std::string& mount_point) {
  FstabLine line;
  FILE* table = ::setmntent("/etc/fstab", "r");
  if (table == nullptr) return line;
  mntent entry{};
  std::array<char, 4096> buffer{};
  while (::getmntent_r(table, &entry, buffer.data(), static_cast<int>(buffer.size())) != nullptr) {
    if (MountPointSpelling(entry.mnt_dir) != mount_point) continue;
    line.found = true;
    if (const char* uid = ::hasmntopt(&entry, "uid")) {
      std::string option(uid + 4);
      line.uid = option.substr(0, option.find(','));
    }
  }
  ::endmntent(table);
  return line;
}

// The candidate: the account named on the command line, else the one drive A:'s fstab
// line mounts the disk for, else whoever runs exam-disk, unless that is root.
std::optional<std::uint32_t> Candidate(const std::optional<std::string>& named,
                                       const FstabLine& fstab) {
  if (named) return AccountId(*named);
  if (fstab.uid) return AccountId(*fstab.uid);
  const uid_t self = ::getuid();
  if (self != 0) return self;
  return std::nullopt;
}

std::string OptionsLine(const FatMountOptions& o, const std::string& owner) {
  std::string text;
  if (o.iocharset_utf8) {
    text = "iocharset=utf8";
  } else if (o.utf8) {
    text = "utf8";
  } else {
    text = StaffText("no utf8");
  }
  // TRANSLATORS: the account that owns the disk's files.
  text += ", " + Fill(StaffText("owner %s"), {owner});
  if (o.fs_read_only && !o.read_only) {
    text += ", " + std::string(StaffText("read-only after errors"));
  } else if (o.read_only || o.fs_read_only) {
    text += ", " + std::string(StaffText("read-only"));
  } else {
    text += ", " + std::string(StaffText("read-write"));
  }
  if (o.quiet) text += ", quiet";
  if (o.sys_immutable) text += ", sys_immutable";
  return text;
}

std::string MiB(std::uint64_t bytes) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text.data();
}

}  // namespace

int CheckCommand(const platform::DriveA& drive, const std::optional<std::string>& candidate,
                 std::ostream& out, std::ostream& err) {
  DiskFacts facts;
  MendPlaces places;
  places.drive_root = MountPointSpelling(drive.root);
  const FstabLine fstab = FstabLineFor(places.drive_root);
  places.fstab_has_drive = fstab.found;
  facts.candidate_uid = Candidate(candidate, fstab);
  places.candidate = facts.candidate_uid ? AccountName(*facts.candidate_uid)
                     : candidate         ? *candidate
                                         : "USER";
  if (candidate && !facts.candidate_uid) {
    err << "exam-disk: " << Fill(StaffText("check: no account '%s'"), {EscapeTsv(*candidate)})
        << "\n"
        << StaffText("Try 'exam-disk --help'.") << "\n";
    return kExitUsage;
  }

  // TRANSLATORS: drive A:'s folder on this computer.
  out << Fill(StaffText("drive A: %s"), {EscapeTsv(drive.root.string())}) << "\n";
  const std::optional<MountEntry> mount =
      MountAt(ParseMountInfo(ReadMountInfoText()), places.drive_root);
  places.mounted = mount.has_value();
  if (mount) {
    facts.mounted_type = mount->fs_type;
    places.device = BlockDeviceByNumber(mount->major, mount->minor);
  } else {
    places.device = FindDeviceByLabel(kExamDiskLabel);
  }
  if (places.device) places.disk = WholeDiskOf(*places.device);

  const std::string shown_root = EscapeTsv(places.drive_root);
  if (mount && places.device) {
    // TRANSLATORS: the device, then the folder it is mounted at.
    out << Fill(StaffText("device: %1$s, mounted at %2$s"), {places.device->Path(), shown_root})
        << "\n";
  } else if (mount) {
    // TRANSLATORS: what is mounted (a source with no device, as tmpfs), then where.
    out << Fill(StaffText("device: none (%1$s), mounted at %2$s"),
                {EscapeTsv(mount->source), shown_root})
        << "\n";
  } else if (places.device) {
    // TRANSLATORS: the stick's device, which is not mounted.
    out << Fill(StaffText("device: %s, not mounted"), {places.device->Path()}) << "\n";
  } else {
    out << StaffText("device: none") << "\n";
  }

  int device_error = 0;
  if (places.device) {
    // What the kernel still holds for the file system goes to the device first, so that
    // fsck.fat reads what the mount sees.
    if (mount) {
      const Fd folder(::open(places.drive_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (folder.valid()) (void)::syncfs(folder.get());
    }
    ProbeDevice(*places.device, mount.has_value(), facts, device_error);
    PrintFileSystemLines(facts, *places.device, mount.has_value(), device_error, out);
  }

  if (mount && (mount->fs_type == "vfat" || mount->fs_type == "msdos")) {
    facts.options = ReadFatMountOptions(*mount);
    places.owner = AccountName(facts.options->uid);
    // TRANSLATORS: the mount options that matter, as "utf8, owner NAME, read-write".
    out << Fill(StaffText("mount: %s"), {OptionsLine(*facts.options, places.owner)}) << "\n";
  }

  if (mount) {
    struct statvfs space {};
    const bool listable = ::access(places.drive_root.c_str(), R_OK | X_OK) == 0;
    facts.files_readable = listable;
    if (listable && ::statvfs(places.drive_root.c_str(), &space) == 0) {
      facts.free_clusters = space.f_bavail;
      const std::uint64_t bytes = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
      // TRANSLATORS: free space in MiB, then in clusters.
      out << Fill(StaffText("free space: %1$s MiB (%2$s clusters)"),
                  {MiB(bytes), std::to_string(space.f_bavail)})
          << "\n";
    }
    if (listable) {
      const std::unique_ptr<platform::FileServices> files = platform::MakeFileServices(drive);
      facts.run_tag = disk::RunTagExists(*files);
      if (facts.run_tag) {
        // TRANSLATORS: the tag's path on the disk.
        out << Fill(StaffText("run tag: %s, left behind"), {disk::kRunTagPath}) << "\n";
      } else {
        out << StaffText("run tag: none") << "\n";
      }
      std::uint32_t bits = 0;
      facts.login_record = files->FindFile(disk::kRecordPath, bits) == platform::kErrorSuccess;
      if (facts.login_record) {
        platform::EntryFacts entry;
        if (files->DescribeEntry(disk::kRecordPath, entry) == platform::kErrorSuccess) {
          places.record_path = entry.host_path;
        }
      }
      ReportLoginRecord(*files, drive, out, err);
    }
  }

  const std::vector<Problem> problems = FindProblems(facts);
  PrintVerdict(problems, facts, places, out);
  return problems.empty() ? kExitOk : kExitProblem;
}

}  // namespace exam_disk
