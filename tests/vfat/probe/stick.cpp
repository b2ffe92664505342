/*
 * Takes one set of file services through a stick's changes of state: no disk, mounted, unmounted,
 * mounted again. StickPhase runs the steps in order and each leans on the one before: the record
 * written during the first mount must be out of sight while the stick is away and back after the
 * second. ExpectNoDisk and ExpectMounted set what the program, the exam-disk tool and the kernel's
 * mount table say side by side. Results gather in one Checks, and only failed preconditions end
 * the phase early.
 */
#include "stick.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "checks.h"
#include "disk/exam_disk.h"
#include "disk/io_error.h"
#include "disk/login_record.h"
#include "drive_checks.h"
#include "fat_view.h"
#include "platform/drive.h"
#include "platform/program_error.h"
#include "programs.h"

namespace vfat_probe {
namespace {

constexpr const char* kMountPoint = "/media/floppy0";
// util-linux's mount and umount, set-user-ID root as Debian installs them; the exam-disk
// program built for the VM.
constexpr const char* kMount = "/usr/bin/mount";
constexpr const char* kUmount = "/usr/bin/umount";
constexpr const char* kExamDisk = "/exam-disk";

// A mount as /proc/self/mountinfo lists it.
struct Mount {
  std::string mount_options;  // per mount: rw, nosuid, ...
  std::string type;
  std::string source;
  std::string super_options;  // the file system's: uid=, utf8, ...
};

// Splitting at white space is enough for mountinfo, since the kernel writes a space inside a path
// as \040.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The mount on that folder (the last one, which is what the folder shows), if any.
std::optional<Mount> MountAt(const std::string& point) {
  std::ifstream in("/proc/self/mountinfo");
  std::optional<Mount> found;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> w = Words(line);
    // Ten words are the least a full line has: six before the optional fields, the dash, and three
    // after it.
    if (w.size() < 10 || w[4] != point) continue;
    // ID PARENT MAJ:MIN ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
    std::size_t dash = 6;
    while (dash < w.size() && w[dash] != "-") ++dash;
    // Without optional fields the dash is word 6 and the last word needed is 9; each optional
    // field moves both by one.
    if (dash + 3 >= w.size()) continue;
    // No break here: a later line for the same folder is a mount on top and replaces this one.
    found = Mount{w[5], w[dash + 1], w[dash + 2], w[dash + 3]};
  }
  return found;
}

bool HasOption(const std::string& options, const std::string& option) {
  // The added commas make the match a whole option: "utf8" is not found in "iocharset=utf8", where
  // it follows an equals sign, while the first and last options of the list still match.
  return ("," + options + ",").find("," + option + ",") != std::string::npos;
}

void ExpectStatus(Checks& c, const std::string& when, int status, const std::string& out,
                  const std::string& err) {
  const ProgramRun run = RunProgram({kExamDisk, "status"});
  // Both streams must match byte for byte, so a change to the tool's wording needs the expected
  // texts in this file changed too.
  const bool same = run.status == status && run.out == out && run.err == err;
  c.Expect(same, "exam-disk status " + when + " exits with " + std::to_string(status) +
                     " and says what drive A: is");
  if (!same) {
    std::printf("    exam-disk status exited with %d; its stdout:\n%s    its stderr:\n%s",
                run.status, run.out.c_str(), run.err.c_str());
  }
}

void ExpectNoDisk(Checks& c, const std::string& when, Drive& d) {
  c.Expect(!MountAt(kMountPoint), "nothing is mounted at /media/floppy0 " + when);
  c.Expect(!disk::ExamDiskPresent(*d.files), "no disk in drive A: " + when);
  c.Expect(!disk::RunTagExists(*d.files) && !disk::LoginRecordExists(*d.files),
           "neither run tag nor login record " + when);
  // Placing a tag must fail without a disk, while removing one further down must succeed, as a
  // missing tag counts as removed.
  ExpectInOutError(c, "PlaceRunTag " + when, platform::WinError{21}, "I/O error 21",
                   [&] { (void)disk::PlaceRunTag(*d.files); });
  // Without a disk the write stops at its first step, making the folder.
  try {
    disk::WriteLoginRecord(*d.files, kTicket, kName, kPaperCode);
    c.Expect(false, "WriteLoginRecord " + when + " (raised nothing)");
  } catch (const disk::InOutError& e) {
    c.Expect(false, "WriteLoginRecord " + when + " (raised \"" + e.text() + "\")");
  } catch (const platform::ProgramError& e) {
    // Neither a plain return nor an InOutError will do: the error must name the folder, so a
    // failure at a later step doesn't pass.
    c.Expect(e.text() == "Cannot create A:\\Source",
             "WriteLoginRecord " + when + " (raised \"" + e.text() + "\")");
  }
  ExpectNoError(c, "RemoveRunTag " + when, [&] {
    c.Expect(disk::RemoveRunTag(*d.files) == platform::kErrorSuccess, "no run tag is left");
  });
  // Asked after the attempts to write: a tag or record that went to the plain folder instead of a
  // disk would turn up in this list.
  c.Expect(EntryNames(kMountPoint).empty(), "the folder /media/floppy0 itself stays empty " + when);
  ExpectStatus(c, when, 1, std::string("drive A: ") + kMountPoint + "\ndisk: none\n",
               std::string("exam-disk: no disk in drive A: (") + kMountPoint + ")\n");
}

// The candidate's `mount /media/floppy0` mounts DEVICE there as the fstab line says.
void ExpectMounted(Checks& c, const std::string& what, const std::string& device) {
  // Only the folder is named, so mount takes the device and the options from the fstab line.
  const std::vector<std::string> argv{kMount, kMountPoint};
  const ProgramRun run = RunProgram(argv);
  c.Expect(run.status == 0, what + " (" + Described(argv, run) + ")");
  const std::optional<Mount> mount = MountAt(kMountPoint);
  c.Expect(mount && mount->type == "vfat" && mount->source == device,
           "/media/floppy0 is the vfat file system of " + device + ", found by its label (got " +
               (mount ? mount->type + " of " + mount->source : std::string("no mount")) + ")");
  if (!mount) return;
  for (const char* option : {"nosuid", "nodev", "noexec"}) {
    c.Expect(HasOption(mount->mount_options, option), std::string("the mount is ") + option +
                                                          ", as \"user\" implies (" +
                                                          mount->mount_options + ")");
  }
  // The mounted files must belong to the user running the phase, or the writes that follow would
  // be refused.
  const std::vector<std::string> options{"uid=" + std::to_string(getuid()),
                                         "gid=" + std::to_string(getgid()), "utf8"};
  for (const std::string& option : options) {
    c.Expect(HasOption(mount->super_options, option),
             "the file system is mounted with " + option + " (" + mount->super_options + ")");
  }
  // With iocharset=utf8 vfat lookups become case-sensitive, and with flush the driver would by
  // itself write data out earlier than usual.
  for (const char* option : {"iocharset=utf8", "flush"}) {
    c.Expect(!HasOption(mount->super_options, option),
             std::string("the file system is not mounted with ") + option + " (" +
                 mount->super_options + ")");
  }
}

}  // namespace

int StickPhase(std::string_view device_name) {
  Checks c;
  const std::string device(device_name);
  const platform::DriveA drive = platform::DriveA::FromEnvironment();
  c.Expect(drive.must_be_mount_point && drive.root == kMountPoint,
           "drive A: is the mount point /media/floppy0");
  // Root would get past the permissions this phase is about. Both IDs are asked, since a
  // set-user-ID mount goes by the real one.
  c.Expect(geteuid() != 0 && getuid() != 0, "the candidate runs the phase, not root");
  if (c.ExitCode() != 0) return c.ExitCode();
  // Made before the mount and kept to the end, so the later steps show that the services notice a
  // disk coming and going.
  Drive d{drive.root, platform::MakeFileServices(drive)};
  const std::string earlier = ExpectedRecord(kEarlierTicket, kEarlierName, kEarlierPaperCode);

  ExpectNoDisk(c, "before the stick is mounted", d);

  ExpectMounted(c, "the candidate mounts the stick", device);
  c.Expect(disk::ExamDiskPresent(*d.files), "the same file services find the disk once mounted");
  c.Expect(!disk::RunTagExists(*d.files) && !disk::LoginRecordExists(*d.files),
           "the freshly formatted stick has neither run tag nor login record");
  ExpectPlaced(c, "PlaceRunTag on the stick", d);
  ExpectPlacedTag(c, d);
  const std::string present = std::string("drive A: ") + kMountPoint + "\ndisk: present\n";
  ExpectStatus(c, "with the run tag placed", 0,
               present +
                   "run tag: A:\\RUN.TAG (read-only hidden system, 13 bytes)\n"
                   "login record: none\n",
               "");
  ExpectNoError(c, "RemoveRunTag on the stick", [&] {
    c.Expect(disk::RemoveRunTag(*d.files) == platform::kErrorSuccess, "no run tag is left");
  });
  c.Expect(Absent(d.Tag()), "RemoveRunTag deleted the tag from the stick");
  ExpectNoError(c, "WriteLoginRecord on the stick", [&] {
    disk::WriteLoginRecord(*d.files, kEarlierTicket, kEarlierName, kEarlierPaperCode);
  });
  c.Expect(FileBytes(d.Record()) == earlier, "the record's bytes read back from the stick");
  c.Expect(!Absent(d.root / "source"),
           "the kernel finds the folder under another case (utf8 keeps its lookups case-blind)");
  ExpectStatus(c, "with the login record", 0,
               present + "run tag: none\n" + "login record: A:\\Source\\test20.nam (" +
                   std::to_string(earlier.size()) + " bytes)\n" + "  ticket number: " +
                   std::string(kEarlierTicket) + "\n" + "  name: " + std::string(kEarlierName) +
                   "\n" + "  paper code: " + std::string(kEarlierPaperCode) + "\n",
               "");

  const std::vector<std::string> umount{kUmount, kMountPoint};
  const ProgramRun unmounted = RunProgram(umount);
  c.Expect(unmounted.status == 0,
           "the candidate unmounts the stick (" + Described(umount, unmounted) + ")");
  // The record is on the stick and must not be seen now; finding one would mean that it had gone
  // to the folder beneath.
  ExpectNoDisk(c, "once the stick is unmounted", d);

  ExpectMounted(c, "the candidate mounts the stick again", device);
  c.Expect(disk::LoginRecordExists(*d.files) && FileBytes(d.Record()) == earlier,
           "the record written before the unmount is on the stick");
  return c.ExitCode();
}

}  // namespace vfat_probe
