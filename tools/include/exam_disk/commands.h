#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "exam_disk/record_text.h"
#include "platform/drive.h"

namespace exam_disk {

// Each returns the exit status: 0 ok, 1 a problem found.
int StatusCommand(const platform::DriveA& drive, std::ostream& out, std::ostream& err);
int ReadCommand(const std::vector<std::string>& files, LineFormat format, std::ostream& out,
                std::ostream& err);
// read --xlsx: the workbook for the marking side, with the roster check when a roster is
// named. Nothing is written when the roster cannot be read.
struct WorkbookRequest {
  std::string output;
  std::optional<std::string> roster;
};
int ReadToWorkbookCommand(const std::vector<std::string>& files, const WorkbookRequest& request,
                          std::ostream& out, std::ostream& err);
int ClearTagCommand(const platform::DriveA& drive, std::ostream& out, std::ostream& err);

}  // namespace exam_disk
