#pragma once

#include <optional>
#include <string>
#include <vector>

namespace exam_disk {

// How a run of one of dosfstools' programs went.
struct ProgramRun {
  bool started = false;  // false: the program is not installed (or could not be started)
  int exit_status = -1;  // its exit status; -1 when it was ended by a signal
  std::string output;    // what it wrote on stdout and stderr, in the C locale
};

// Where a dosfstools program is installed: the first of /usr/sbin, /sbin, /usr/bin,
// /bin that holds it; nullopt when none does. Never looked up on $PATH.
std::optional<std::string> FindFatProgram(const std::string& name);

// Runs the program at `program` with exactly these arguments (argv[0] its name), with no
// shell, stdin from /dev/null, the C locale and a fixed PATH. When device_fd is not -1,
// it is the child's descriptor 3, so that an argument "/proc/self/fd/3" names the device
// that was opened and checked, whatever a path would name by then. extra_env holds more
// NAME=VALUE settings for the child.
ProgramRun RunFatProgram(const std::string& program, const std::vector<std::string>& args,
                         int device_fd, const std::vector<std::string>& extra_env = {});

// The path under which the child sees device_fd.
inline constexpr const char* kChildDevicePath = "/proc/self/fd/3";

}  // namespace exam_disk
