#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "exam_disk/commands/cli.h"
#include "exam_disk/words/language.h"

int main(int argc, char** argv) {
  exam_disk::UseStaffLanguage();
  const std::vector<std::string> args(argv + 1, argv + argc);
  int status = exam_disk::RunExamDisk(args, std::cout, std::cerr);
  std::cout.flush();
  // Output that did not arrive (a full disk, a closed pipe) is a failure, not success.
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::cerr << "exam-disk: " << exam_disk::StaffText("write error on standard output") << "\n";
    if (status == exam_disk::kExitOk) status = exam_disk::kExitProblem;
  }
  return status;
}
