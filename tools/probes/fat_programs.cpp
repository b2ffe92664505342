#include "exam_disk/probes/fat_programs.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "exam_disk/probes/block_device.h"
#include "platform/eintr.h"

namespace exam_disk {

std::optional<std::string> FindFatProgram(const std::string& name) {
  for (const char* folder : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
    const std::string path = folder + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return std::nullopt;
}

ProgramRun RunFatProgram(const std::string& program, const std::vector<std::string>& args,
                         int device_fd, const std::vector<std::string>& extra_env) {
  ProgramRun run;
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return run;
  Fd read_end(pipe_fds[0]);
  Fd write_end(pipe_fds[1]);
  // Above the descriptors the child is given, so that no dup2 below is a no-op that
  // would leave close-on-exec set.
  Fd device;
  if (device_fd >= 0) {
    device = Fd(::fcntl(device_fd, F_DUPFD_CLOEXEC, 10));
    if (!device.valid()) return run;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), 2);
  if (device.valid()) posix_spawn_file_actions_adddup2(&actions, device.get(), 3);

  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp = {const_cast<char*>("LC_ALL=C"),
                             const_cast<char*>("PATH=/usr/sbin:/usr/bin:/sbin:/bin")};
  for (const std::string& setting : extra_env) envp.push_back(const_cast<char*>(setting.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int spawned =
      ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  write_end = Fd();
  if (spawned != 0) return run;
  run.started = true;

  using platform::linux_impl::RetryOnEintr;
  std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t n =
        RetryOnEintr([&] { return ::read(read_end.get(), buffer.data(), buffer.size()); });
    if (n <= 0) break;
    run.output.append(buffer.data(), static_cast<std::size_t>(n));
  }
  int status = 0;
  // A child that cannot be waited for has told nothing: no exit status.
  if (RetryOnEintr([&] { return ::waitpid(pid, &status, 0); }) != pid) return run;
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace exam_disk
