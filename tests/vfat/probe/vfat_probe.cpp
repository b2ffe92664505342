// The exam disk's operations on a real vfat mount, run inside the test VM. Each phase
// works on the drive that EXAM_LOGIN_DRIVE_A names ("stick" on the default drive A:, see
// stick.h; "write" on either), prints one "ok:" or "FAIL:" line per check and exits
// non-zero when any check failed. The host checks the images afterwards with mtools, so
// the phases that leave something behind leave exactly what the host expects:
// "leave-tag" a placed run tag, "stick" the earlier login record of checks.h, "disk",
// "timing", "write" and "cut" the final one (the last two with the power cut, see
// power_cut.h).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "crash_phases.h"
#include "disk/exam_disk.h"
#include "disk/login_record.h"
#include "drive_checks.h"
#include "fat_view.h"
#include "platform/drive.h"
#include "platform/file_services.h"
#include "power_cut.h"
#include "stick.h"
#include "timing.h"

namespace {

using vfat_probe::Absent;
using vfat_probe::Checks;
using vfat_probe::Drive;
using vfat_probe::ExpectedRecord;
using vfat_probe::ExpectInOutError;
using vfat_probe::ExpectNoError;
using vfat_probe::ExpectPlaced;
using vfat_probe::ExpectPlacedTag;
using vfat_probe::FatAttributes;
using vfat_probe::FileBytes;
using vfat_probe::Hex;
using vfat_probe::kName;
using vfat_probe::kPaperCode;
using vfat_probe::kTicket;
using vfat_probe::Lists;

// Takes an image with neither tag nor record through placing and removing the tag, then writing
// and replacing the record. Each block starts from what the one before left, and the final record
// stays on the image.
int Disk(Drive& d) {
  Checks c;
  c.Expect(disk::ExamDiskPresent(*d.files), "the mounted image is an exam disk");
  c.Expect(!disk::RunTagExists(*d.files), "a fresh image has no run tag");
  c.Expect(!disk::LoginRecordExists(*d.files), "a fresh image has no login record");

  ExpectPlaced(c, "PlaceRunTag", d);
  ExpectPlacedTag(c, d);
  c.Expect(!disk::DirectoryPresent(*d.files, disk::kRunTagPath), "the run tag is not a folder");
  // A taken name is a normal result here, not an error. The check after it shows that the losing
  // call changed neither the tag's bytes nor its attributes.
  c.Expect(disk::PlaceRunTag(*d.files) == disk::TagPlacement::kTakenByAnotherCopy,
           "a second PlaceRunTag finds the tag taken (O_EXCL on vfat)");
  ExpectPlacedTag(c, d);

  ExpectNoError(c, "RemoveRunTag", [&] {
    c.Expect(disk::RemoveRunTag(*d.files) == platform::kErrorSuccess, "no run tag is left");
  });
  c.Expect(Absent(d.Tag()), "RemoveRunTag deleted the read-only tag from the image");
  c.Expect(!disk::RunTagExists(*d.files), "RunTagExists is false after removal");
  // With the tag already gone, removal must still report success, so a caller needn't ask first
  // whether there is one.
  ExpectNoError(c, "RemoveRunTag once more", [&] {
    c.Expect(disk::RemoveRunTag(*d.files) == platform::kErrorSuccess, "no run tag is left");
  });

  // A longer record first, so that the second write must truncate the file's clusters.
  const std::string long_name(600, 'N');
  ExpectNoError(c, "WriteLoginRecord with a 600-byte name",
                [&] { disk::WriteLoginRecord(*d.files, kTicket, long_name, kPaperCode); });
  c.Expect(FileBytes(d.Record()) == ExpectedRecord(kTicket, long_name, kPaperCode),
           "the long record's bytes read back");
  ExpectNoError(c, "WriteLoginRecord with the final fields",
                [&] { disk::WriteLoginRecord(*d.files, kTicket, kName, kPaperCode); });
  // The whole content is compared, so a remnant of the 600 N's behind the shorter text would show.
  // value_or lets the message be built when the file can't be read; it then says 0 bytes.
  c.Expect(FileBytes(d.Record()) == ExpectedRecord(kTicket, kName, kPaperCode),
           "the second record replaced the first completely (" +
               std::to_string(FileBytes(d.Record()).value_or("").size()) + " bytes)");

  c.Expect(Lists(d.root, "Source"), "the root lists the folder as \"Source\"");
  c.Expect(Lists(d.root / "Source", "test20.nam"), "Source lists the record as \"test20.nam\"");
  const auto folder_attributes = FatAttributes(d.root / "Source");
  // 0x10 is the directory bit. Other bits may be set beside it, unlike the record below, whose
  // value must be exactly 0x20.
  c.Expect(folder_attributes && (*folder_attributes & 0x10) != 0,
           "Source carries the directory attribute");
  const auto record_attributes = FatAttributes(d.Record());
  c.Expect(record_attributes == 0x20u, "the record carries exactly the archive attribute, got " +
                                           (record_attributes ? Hex(*record_attributes) : "none"));
  c.Expect(disk::LoginRecordExists(*d.files), "LoginRecordExists finds the record");
  // Drive letter and folder both change case, so the handling of A: and the lookup beneath it are
  // tested together.
  c.Expect(disk::DirectoryPresent(*d.files, "a:\\SOURCE"),
           "the folder is found under another case, as FAT lookups ignore case");
  c.Expect(Absent(d.root / "Source" / "~TEST20.TMP"), "no temporary is left beside the record");

  // The rename over the record keeps MoveFileEx's rules on FAT: a read-only record stays,
  // a hidden one is replaced.
  const std::string record = ExpectedRecord(kTicket, kName, kPaperCode);
  // 0x21 is archive (0x20) plus read-only (0x01).
  c.Expect(d.files->SetFileAttributes(disk::kRecordPath, 0x21) == platform::kErrorSuccess,
           "the record made read-only");
  // The name "X" makes a replacement that slipped through show up in the bytes compared next.
  ExpectInOutError(c, "WriteLoginRecord over a read-only record", platform::WinError{5},
                   "File access denied",
                   [&] { disk::WriteLoginRecord(*d.files, kTicket, "X", kPaperCode); });
  c.Expect(FileBytes(d.Record()) == record && Absent(d.root / "Source" / "~TEST20.TMP"),
           "the read-only record is untouched and no temporary is left");
  // 0x22 is archive plus hidden (0x02). The call sets the attributes as a whole, so it also clears
  // read-only, which would make the next write fail again.
  c.Expect(d.files->SetFileAttributes(disk::kRecordPath, 0x22) == platform::kErrorSuccess,
           "the record made hidden");
  ExpectNoError(c, "WriteLoginRecord over a hidden record",
                [&] { disk::WriteLoginRecord(*d.files, kTicket, kName, kPaperCode); });
  // Hidden belonged to the file that was replaced; the new one must not take it over.
  c.Expect(FatAttributes(d.Record()) == 0x20u, "the new record carries only archive");
  return c.ExitCode();
}

// Needs a record from an earlier phase and no run tag. Lookups must work, and both writing calls
// must fail with error 19 and leave the image as it was.
int ReadOnly(Drive& d) {
  Checks c;
  const auto record_before = FileBytes(d.Record());
  c.Expect(disk::ExamDiskPresent(*d.files), "a read-only mount is still an exam disk");
  c.Expect(disk::LoginRecordExists(*d.files), "the record is found on the read-only mount");
  ExpectInOutError(c, "PlaceRunTag on a read-only mount", platform::WinError{19}, "I/O error 19",
                   [&] { (void)disk::PlaceRunTag(*d.files); });
  c.Expect(Absent(d.Tag()), "no run tag was left");
  ExpectInOutError(c, "WriteLoginRecord on a read-only mount", platform::WinError{19},
                   "I/O error 19",
                   [&] { disk::WriteLoginRecord(*d.files, kTicket, "X", kPaperCode); });
  // record_before is tested too, since two failed reads would give two empty optionals, which
  // compare equal.
  c.Expect(record_before && FileBytes(d.Record()) == record_before,
           "the record on the read-only mount is untouched");
  ExpectNoError(c, "RemoveRunTag on a read-only mount", [&] {
    c.Expect(disk::RemoveRunTag(*d.files) == platform::kErrorSuccess, "no run tag is left");
  });
  return c.ExitCode();
}

// Nothing removes the tag again, as it has to stay on the image. A tag already there at the start
// makes ExpectPlaced fail.
int LeaveTag(Drive& d) {
  Checks c;
  ExpectPlaced(c, "PlaceRunTag after the remount", d);
  ExpectPlacedTag(c, d);
  return c.ExitCode();
}

// The drive is filled to the last cluster beforehand; A:\Source is already there.
int Full(Drive& d) {
  Checks c;
  c.Expect(disk::ExamDiskPresent(*d.files), "the full image is an exam disk");
  // Making the folder would itself need a free cluster; with Source there, the failure comes from
  // a later step of the write.
  c.Expect(disk::DirectoryPresent(*d.files, disk::kRecordFolder), "Source is there already");
  ExpectInOutError(c, "WriteLoginRecord on a full disk", platform::WinError{112}, "I/O error 112",
                   [&] { disk::WriteLoginRecord(*d.files, kTicket, kName, kPaperCode); });
  c.Expect(!disk::LoginRecordExists(*d.files),
           "no incomplete record is left for LoginRecordExists");
  c.Expect(Absent(d.Record()), "no incomplete record is left on the image");
  // The tag's 13 bytes need a cluster of their own, so even this small file doesn't fit.
  ExpectInOutError(c, "PlaceRunTag on a full disk", platform::WinError{112}, "I/O error 112",
                   [&] { (void)disk::PlaceRunTag(*d.files); });
  // Must succeed whether or not the failed placement left an entry; the check after it makes sure
  // that none is there.
  ExpectNoError(c, "RemoveRunTag after the failed placement", [&] {
    c.Expect(disk::RemoveRunTag(*d.files) == platform::kErrorSuccess, "no run tag is left");
  });
  c.Expect(Absent(d.Tag()), "no run tag is left on the full disk");
  return c.ExitCode();
}

}  // namespace

// Checks arguments and environment first, then hands over to one phase, whose result becomes the
// exit code. Wrong usage gives 2, which tells it apart from a phase stopped by an exception.
int main(int argc, char** argv) {
  const platform::DriveA drive = platform::DriveA::FromEnvironment();
  const std::string_view phase = argc >= 2 ? argv[1] : "";
  const bool named = std::getenv("EXAM_LOGIN_DRIVE_A") != nullptr;
  // The counts include the program's name: "cut write 2" needs argc to be 4. With no phase at all
  // argc is 1, which fits none of them.
  const int arguments = phase == "cut" ? 4 : phase == "stick" || phase == "crash-login" ? 3 : 2;
  // "stick" is about the default drive A:; "write" writes on either.
  const bool drive_fits = phase == "stick" ? !named : phase == "write" || named;
  // Past this point argv[2] and argv[3] exist for the phases that use them. "stick" is refused
  // when the variable is set, "write" runs either way, and the others need it.
  if (argc != arguments || !drive_fits) {
    std::fprintf(stderr,
                 "usage: EXAM_LOGIN_DRIVE_A=MOUNT %s disk|readonly|leave-tag|full|timing|write\n"
                 "       EXAM_LOGIN_DRIVE_A=MOUNT %s cut OPERATION CALL\n"
                 "       EXAM_LOGIN_DRIVE_A=MOUNT %s crash-login MARKER-DEVICE\n"
                 "       EXAM_LOGIN_DRIVE_A=MOUNT %s login-at-start|state|damaged\n"
                 "       %s stick DEVICE\n"
                 "       %s write\n",
                 argv[0], argv[0], argv[0], argv[0], argv[0], argv[0]);
    return 2;
  }
  try {
    // Comes before the Drive below, since StickPhase makes its own file services and keeps them
    // through all its mounts.
    if (phase == "stick") return vfat_probe::StickPhase(argv[2]);
    Drive d{drive.root, platform::MakeFileServices(drive)};
    if (phase == "disk") return Disk(d);
    if (phase == "readonly") return ReadOnly(d);
    if (phase == "leave-tag") return LeaveTag(d);
    if (phase == "full") return Full(d);
    if (phase == "timing") return vfat_probe::TimeTheWrite(*d.files);
    if (phase == "write") return vfat_probe::WriteAndReturn(*d.files);
    // atoi gives 0 for text that is no number, which CutDuringWrite then refuses as a call number.
    if (phase == "cut") return vfat_probe::CutDuringWrite(*d.files, argv[2], std::atoi(argv[3]));
    if (phase == "crash-login") return vfat_probe::CrashLogin(*d.files, argv[2]);
    if (phase == "login-at-start") return vfat_probe::LoginAtStart(*d.files);
    if (phase == "state") return vfat_probe::KernelState(*d.files, d.root);
    if (phase == "damaged") return vfat_probe::DamagedRun(*d.files);
  } catch (const std::exception& e) {
    // An exception that no check caught still ends in a "FAIL:" line and a failing exit code.
    std::printf("FAIL: phase %s stopped: %s\n", argv[1], e.what());
    return EXIT_FAILURE;
  }
  // A misspelt phase gets this far when it stands alone on the command line and the variable is
  // set.
  std::fprintf(stderr, "unknown phase %s\n", argv[1]);
  return 2;
}
