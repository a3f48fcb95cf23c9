/*
 * Finds a program on PATH, builds the xdg-email arguments from a mail and runs the program to its
 * end. The three steps share no state: the path from FindOnPath and the list from MailArguments
 * are what RunProgram takes. No shell is involved, so spaces and quotes in a subject or file name
 * need no escaping.
 */
#include "resourcelib/xdg_email.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>

extern char** environ;

namespace trov5wui {

std::string FindOnPath(const char* name) {
  const char* value = std::getenv("PATH");
  std::string_view path = value ? value : "/usr/bin:/bin";
  while (true) {
    const std::size_t colon = path.find(':');
    const std::string_view entry = path.substr(0, colon);
    // An empty entry means the current folder, as in "/usr/bin::/bin". Relative folders are then
    // made absolute, so a later change of folder does not affect the result.
    std::string folder = entry.empty() ? std::string(".") : std::string(entry);
    if (folder.front() != '/') {
      char cwd[4096];
      if (::getcwd(cwd, sizeof cwd)) folder = std::string(cwd) + '/' + folder;
    }
    const std::string candidate = folder + '/' + name;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    // npos marks the last entry, which has been tried by now.
    if (colon == std::string_view::npos) return {};
    path.remove_prefix(colon + 1);
  }
}

std::vector<std::string> MailArguments(const MailMessage& mail) {
  std::vector<std::string> arguments{"--utf8"};
  if (!mail.subject.empty()) arguments.insert(arguments.end(), {"--subject", mail.subject});
  if (!mail.body.empty()) arguments.insert(arguments.end(), {"--body", mail.body});
  for (const std::string& file : mail.attachments) {
    arguments.insert(arguments.end(), {"--attach", file});
  }
  if (!mail.recipient.empty()) arguments.insert(arguments.end(), {"--to", mail.recipient});
  return arguments;
}

int RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers borrow from program and arguments, which outlive the call; the list must end with
  // a null pointer.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  for (int fd : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  // The caller's thread may block signals; the mail program starts clean.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

  pid_t child = -1;
  const int started =
      posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;

  int status = 0;
  pid_t waited;
  // A signal handled by this thread can interrupt the wait while the child still runs, so the wait
  // is repeated.
  do {
    waited = ::waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // A program ended by a signal has no exit code and counts as a failure.
  if (waited != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace trov5wui
