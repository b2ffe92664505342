#include "exam_disk/commands/prepare_report.h"

#include "exam_disk/commands/box_report.h"
#include "exam_disk/rules/record_text.h"
#include "exam_disk/words/staff_text.h"

namespace exam_disk {
namespace {

std::string Joined(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : ", ") + part;
  return joined;
}

// One mount as the staff find it: the folder, the loop device it goes through, and the
// process whose mount namespace holds it when that is not exam-disk's own.
std::string MountPlace(const DeviceUse& use) {
  std::string place = EscapeTsv(use.where);
  // TRANSLATORS: a folder where the stick is mounted, then the loop device in between.
  if (!use.through.empty()) place = Fill(StaffText("%1$s through %2$s"), {place, use.through});
  if (!use.owner.empty()) {
    // TRANSLATORS: a mount place, then the process ("process 42 (sleep)") in whose mount
    // namespace it is.
    place = Fill(StaffText("%1$s in the mount namespace of %2$s"), {place, EscapeTsv(use.owner)});
  }
  return place;
}

std::vector<std::string> Places(const StickLayout& layout, DeviceUse::Kind kind) {
  std::vector<std::string> places;
  for (const DeviceUse& use : layout.uses) {
    if (use.kind != kind) continue;
    places.push_back(kind == DeviceUse::Kind::kMount ? MountPlace(use) : use.device);
  }
  return places;
}

std::string RefusalText(Refusal refusal, const StickLayout& layout) {
  switch (refusal) {
    case Refusal::kNotRemovable:
      return StaffText("it is not a removable device");
    case Refusal::kSystemDisk:
      return StaffText(
          "it is a system disk (it holds the system's file systems or swap, or "
          "is in use by the system)");
    case Refusal::kMounted:
      // TRANSLATORS: the folders where the device or its partitions are mounted.
      return Fill(StaffText("it is mounted (%s): unmount it first"),
                  {Joined(Places(layout, DeviceUse::Kind::kMount))});
    case Refusal::kLoopDevice:
      // TRANSLATORS: the loop devices (/dev/loop0) that read and write the stick.
      return Fill(StaffText("it is in use through the loop device %s: unmount what is on it "
                            "and detach it first (losetup -d)"),
                  {Joined(Places(layout, DeviceUse::Kind::kLoop))});
    case Refusal::kInUse:
      return StaffText(
          "it is in use: another program holds it open exclusively (fuser -v names it)");
    case Refusal::kWriteProtected:
      return StaffText("it is write-protected: slide its lock switch and plug it in again");
    case Refusal::kSeveralPartitions:
      return StaffText("it holds more than one partition");
    case Refusal::kEmptyPartitionTable:
      return StaffText(
          "it holds a partition table without partitions: remove it (wipefs -a) "
          "or make one partition");
  }
  return {};
}

std::string ChangeWords(IdentityChange change) {
  switch (change) {
    case IdentityChange::kGone:
      return StaffText("it was taken out");
    case IdentityChange::kOtherDisk:
      return StaffText("another disk has taken its place");
    case IdentityChange::kSize:
      return StaffText("its size changed");
    case IdentityChange::kSerial:
      return StaffText("its serial number changed");
  }
  return {};
}

}  // namespace

void PrintStick(const HeldStick& stick, const StickSurvey& survey, std::ostream& out) {
  std::string model = survey.facts.vendor;
  if (!survey.facts.model.empty()) model += (model.empty() ? "" : " ") + survey.facts.model;
  // TRANSLATORS: the device, its vendor and model, and its size.
  out << Fill(StaffText("device: %1$s, %2$s, %3$s"),
              {stick.disk().Path(), EscapeTsv(model), SizeText(survey.identity.held_size)})
      << "\n";
  switch (LayoutOf(survey.layout)) {
    case LayoutKind::kWholeDevice:
      out << StaffText("layout: the whole device, no partitions") << "\n";
      return;
    case LayoutKind::kOnePartition:
      // TRANSLATORS: the single partition the file system goes on.
      out << Fill(StaffText("layout: one partition, %s"), {survey.target.device.Path()}) << "\n";
      return;
    case LayoutKind::kSeveralPartitions: {
      std::vector<std::string> names;
      for (const BlockDevice& partition : survey.facts.partitions)
        names.push_back(partition.Path());
      // TRANSLATORS: the stick's partitions, of which there are too many for an exam disk.
      out << Fill(StaffText("layout: partitions %s, not one"), {Joined(names)}) << "\n";
      return;
    }
    case LayoutKind::kEmptyPartitionTable:
      out << StaffText("layout: a partition table without partitions") << "\n";
      return;
  }
}

std::vector<std::string> RefusalTexts(const std::vector<Refusal>& refusals,
                                      const StickLayout& layout) {
  std::vector<std::string> texts;
  for (const Refusal refusal : refusals) texts.push_back(RefusalText(refusal, layout));
  return texts;
}

std::string ChangeText(const std::vector<IdentityChange>& changes) {
  std::vector<std::string> words;
  for (const IdentityChange change : changes) words.push_back(ChangeWords(change));
  // TRANSLATORS: how the stick changed ("it was taken out", ...).
  return Fill(StaffText("it changed while the question waited (%s): run prepare again"),
              {Joined(words)});
}

void SayAbout(std::ostream& err, const BlockDevice& device, const std::string& text) {
  err << "exam-disk: prepare: " << device.Path() << ": " << text << "\n";
}

}  // namespace exam_disk
