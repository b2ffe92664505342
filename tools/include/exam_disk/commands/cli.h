#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>

namespace exam_disk {

inline constexpr int kExitOk = 0;
inline constexpr int kExitProblem = 1;
inline constexpr int kExitUsage = 2;

// Runs exam-disk with its arguments (without the program name); output and errors go to
// out and err. Returns the exit status.
int RunExamDisk(std::span<const std::string> args, std::ostream& out, std::ostream& err);
// The same, with prepare's question answered from in instead of stdin.
int RunExamDisk(std::span<const std::string> args, std::istream& in, std::ostream& out,
                std::ostream& err);

}  // namespace exam_disk
