/*
 * Starts the built exam-disk as a child process and collects its exit status, stdout and stderr
 * through files in a temporary folder. The caller's environment is filtered first and the test's
 * locale and drive are appended after, so leftovers of the caller cannot compete with them. The
 * call blocks until the child ends and throws if it cannot be started or waited for. The locale
 * check stands apart and reports through GoogleTest, so set-up code can call it before any run.
 */
#include "exam_disk_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>

#include "disk/record_layout.h"
#include "test_support/drives.h"

extern char** environ;

namespace tool_test {
namespace {

// Names are matched as prefixes. The "=" keeps "LANG=" from matching longer names, while "LC_" has
// none so that it covers the whole family.
bool IsLocaleOrDrive(std::string_view entry) {
  for (std::string_view name :
       {"LANG=", "LANGUAGE=", "LC_", "EXAM_LOGIN_DRIVE_A=", "EXAM_DISK_LOCALEDIR="}) {
    if (entry.starts_with(name)) return true;
  }
  return false;
}

}  // namespace

Outcome RunExamDisk(const std::vector<std::string>& args, const RunOptions& options) {
  test_support::TempDir capture("capture");
  const std::string out_file =
      options.stdout_to.empty() ? (capture.path() / "out").string() : options.stdout_to;
  const std::string err_file = (capture.path() / "err").string();
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!IsLocaleOrDrive(*e)) env.emplace_back(*e);
  }
  env.insert(env.end(), options.locale.begin(), options.locale.end());
  env.push_back("EXAM_DISK_LOCALEDIR=" EXAM_DISK_BUILD_LOCALEDIR);
  if (!options.drive.empty()) env.push_back("EXAM_LOGIN_DRIVE_A=" + options.drive.string());
  std::vector<char*> envp;
  // The pointers refer to the strings in env, so env must not grow or change from here until the
  // spawn.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings;
  if (options.as_user) {
    const std::string id = std::to_string(*options.as_user);
    // setpriv replaces itself with the program after "--", so the process waited for below is
    // exam-disk itself.
    argv_strings = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
  }
  argv_strings.push_back(EXAM_DISK_BINARY);
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // With files instead of pipes, the child cannot stall on a full pipe while the parent waits.
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv_strings[0]);
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) != pid) throw std::runtime_error("waitpid failed");
  Outcome outcome;
  // Death by a signal is reported as a shell does it: signal 11 gives 139.
  outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  // Redirected output is not read back, since the target may be a device such as /dev/full.
  if (options.stdout_to.empty()) outcome.out = test_support::ReadHostFile(out_file);
  outcome.err = test_support::ReadHostFile(err_file);
  return outcome;
}

void RequireLocale(const std::string& name) {
  const locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
  ASSERT_NE(locale, static_cast<locale_t>(0))
      << "the locale " << name << " is not installed (Debian package locales-all)";
  freelocale(locale);
}

}  // namespace tool_test
