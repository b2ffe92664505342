#pragma once

#include <string>
#include <vector>

namespace vfat_probe {

// What a program of the VM did when run as a child with the probe's environment.
struct ProgramRun {
  int status = -1;  // its exit status; -1 when it did not start or a signal ended it
  std::string out;
  std::string err;
};

// Runs argv[0] (a full path) with the arguments and waits for it to end.
ProgramRun RunProgram(const std::vector<std::string>& argv);

// "mount /media/floppy0 exited with status 32: <its stderr>", for a check's line.
std::string Described(const std::vector<std::string>& argv, const ProgramRun& run);

}  // namespace vfat_probe
