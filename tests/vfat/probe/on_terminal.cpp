// on_terminal COMMAND...: runs COMMAND on a pseudo-terminal of its own, as its controlling
// terminal and in its foreground process group, as a person's shell runs it. Each line on
// standard input is typed on the terminal; the line "^C" types Ctrl-C and "^D" Ctrl-D (the
// terminal's own interrupt and end-of-file characters), and so does the end of the input.
// What the terminal shows goes to standard output, without carriage returns. Exits with
// the command's status, 128 + N when signal N ended it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

// Copies what the terminal shows to stdout; false once the terminal has nothing more.
bool Show(int master) {
  char buffer[4096];
  const ssize_t got = ::read(master, buffer, sizeof buffer);
  if (got < 0 && errno == EINTR) return true;
  if (got <= 0) return false;  // EIO: the command's side is closed
  std::string text;
  for (ssize_t i = 0; i < got; ++i) {
    if (buffer[i] != '\r') text += buffer[i];
  }
  WriteAll(STDOUT_FILENO, text);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: on_terminal COMMAND...\n");
    return 2;
  }
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    std::perror("on_terminal: pseudo-terminal");
    return 2;
  }
  const std::string slave_name = ::ptsname(master);
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("on_terminal: fork");
    return 2;
  }
  if (child == 0) {
    ::setsid();
    const int slave = ::open(slave_name.c_str(), O_RDWR);  // the controlling terminal now
    if (slave < 0) _exit(127);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    if (slave > 2) ::close(slave);
    // A shell's foreground command gets Ctrl-C's signal, whatever this process was given.
    ::signal(SIGINT, SIG_DFL);
    ::execvp(argv[1], argv + 1);
    _exit(127);
  }
  termios modes{};
  ::tcgetattr(master, &modes);
  const char interrupt = static_cast<char>(modes.c_cc[VINTR]);
  const char end_of_file = static_cast<char>(modes.c_cc[VEOF]);

  std::string pending;
  bool input_open = true;
  bool shown = true;
  while (shown) {
    pollfd fds[2] = {{master, POLLIN, 0}, {input_open ? STDIN_FILENO : -1, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) shown = Show(master);
    if (fds[1].revents == 0) continue;
    char byte = 0;
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got <= 0) {
      input_open = false;
      WriteAll(master, std::string(1, end_of_file));
      continue;
    }
    if (byte != '\n') {
      pending += byte;
      continue;
    }
    if (pending == "^C") {
      WriteAll(master, std::string(1, interrupt));
    } else if (pending == "^D") {
      WriteAll(master, std::string(1, end_of_file));
    } else {
      WriteAll(master, pending + "\n");
    }
    pending.clear();
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
