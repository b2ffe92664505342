#pragma once

#include <string>

#include "platform/win_error.h"

namespace exam_disk {

// The message of an input/output error number in the staff's language: the English that
// exam-login shows the candidate (disk::IoErrorText), or its translation.
std::string IoErrorStaffText(platform::WinError number);

}  // namespace exam_disk
