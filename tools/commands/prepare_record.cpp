#include "exam_disk/commands/prepare_record.h"

#include "exam_disk/commands/collection_state.h"
#include "exam_disk/probes/collection_folder.h"
#include "exam_disk/probes/record_file.h"
#include "exam_disk/probes/stick_record.h"
#include "exam_disk/rules/record_guard.h"
#include "exam_disk/rules/record_text.h"
#include "exam_disk/words/staff_text.h"

namespace exam_disk {
namespace {

// "0012345678 欧阳修 VFP2", or what the record is when it does not decode.
std::string RecordWords(const StickRecord& record) {
  if (!record.text) return StaffText("one that does not decode");
  return EscapeTsv(record.text->ticket) + ' ' + EscapeTsv(record.text->name) + ' ' +
         EscapeTsv(record.text->paper_code);
}

// Whether the collection holds these bytes; else why it cannot be told, in words.
disk::Result<bool, std::string> InCollection(const std::string& folder, const std::string& bytes) {
  auto opened = CollectionFolder::Open(folder, false);
  if (!opened.ok()) return NotReadText(opened.problem(), platform::EntryKind::kFolder);
  bool found = false;
  if (const platform::WinError error = FindInCollection(opened.value(), bytes, found);
      error != platform::kErrorSuccess) {
    return NotReadText(error, platform::EntryKind::kFolder);
  }
  return found;
}

}  // namespace

PrepareOptions::Refusal RecordRefusal(const RecordOptions& options) {
  return
      [options](const HeldStick& stick, const StickSurvey& survey) -> std::optional<std::string> {
        const StickRecord record =
            ReadStickRecord(stick.fd(), survey.target.offset, survey.target.bytes);
        RecordPermission permission;
        permission.discard = options.discard;
        if (record.state == StickRecordState::kRecord && options.collected_in && !options.discard) {
          const auto found = InCollection(*options.collected_in, record.bytes);
          if (!found.ok()) {
            // TRANSLATORS: the folder named with --collected-in, then why it cannot be read.
            return Fill(StaffText("it holds a login record, and the collection %1$s cannot be "
                                  "read: %2$s"),
                        {EscapeTsv(*options.collected_in), found.problem()});
          }
          permission.in_collection = found.value();
        }
        switch (GuardRecord(record.state, permission)) {
          case RecordGuard::kMayErase:
            return std::nullopt;
          case RecordGuard::kNotCollected:
            // TRANSLATORS: the record's ticket number, name and paper code.
            return Fill(StaffText("it holds a login record (%s): collect it first (exam-disk "
                                  "collect FOLDER) and name that collection with --collected-in "
                                  "FOLDER, or give --discard-record to erase it uncollected"),
                        {RecordWords(record)});
          case RecordGuard::kNotInCollection:
            // TRANSLATORS: the record's ticket number, name and paper code, then the folder.
            return Fill(StaffText("it holds a login record (%1$s) that the collection %2$s does "
                                  "not hold: collect it into that folder first, or give "
                                  "--discard-record to erase it uncollected"),
                        {RecordWords(record), EscapeTsv(*options.collected_in)});
          case RecordGuard::kUnknown:
            break;
        }
        // TRANSLATORS: why the stick's file system or record cannot be read.
        return Fill(StaffText("whether it holds a login record cannot be told (%s): give "
                              "--discard-record to erase it all the same"),
                    {record.unreadable});
      };
}

}  // namespace exam_disk
