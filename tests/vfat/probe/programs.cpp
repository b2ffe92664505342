/*
 * Runs one child program and collects its exit status and both output streams in memory.
 * RunProgram spawns the child on the write ends of two pipes, reads until both reach end of file
 * and only then reaps the child; Described turns the result into text for a check. A failure to
 * start comes back as status -1 with empty texts.
 */
#include "programs.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

extern char** environ;

namespace vfat_probe {
namespace {

void CloseBoth(std::array<int, 2>& pipe) {
  for (int& fd : pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& argv) {
  ProgramRun run;
  std::array<int, 2> out{-1, -1};
  std::array<int, 2> err{-1, -1};
  // O_CLOEXEC keeps these descriptors out of the child; the dup2 copies made below don't carry the
  // flag.
  if (::pipe2(out.data(), O_CLOEXEC) != 0 || ::pipe2(err.data(), O_CLOEXEC) != 0) {
    CloseBoth(out);
    CloseBoth(err);
    return run;
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  // If the parent kept a write end open, its reads would never see end of file and the loop below
  // would not finish.
  out[1] = err[1] = -1;
  if (spawned != 0) {
    CloseBoth(out);
    CloseBoth(err);
    return run;
  }

  // Both pipes are drained together, so that neither fills while the other is read.
  std::array<pollfd, 2> fds{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
  std::array<std::string*, 2> into{&run.out, &run.err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // poll skips negative entries; the descriptor itself stays in out or err for CloseBoth.
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  CloseBoth(out);
  CloseBoth(err);

  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) return run;
  }
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  return run;
}

std::string Described(const std::vector<std::string>& argv, const ProgramRun& run) {
  std::string text;
  for (const std::string& arg : argv) text += (text.empty() ? "" : " ") + arg;
  text += " exited with status " + std::to_string(run.status);
  // For "busy\n\n" the last other character is at 3, so 4 are kept; newlines alone give npos, and
  // npos + 1 is 0.
  if (!run.err.empty()) text += ": " + run.err.substr(0, run.err.find_last_not_of('\n') + 1);
  return text;
}

}  // namespace vfat_probe
