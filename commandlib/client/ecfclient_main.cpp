// ecfclient: sends command texts to a running Sortavo in command mode and
// prints the replies.

#include "commandlib/client/ecf_client.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "Usage: ecfclient [OPTIONS] [COMMAND...]\n"
    "\n"
    "Sends each COMMAND, an external command text such as \"[13](1207)(\\Inbox\\)(1)\",\n"
    "to a running Sortavo in command mode (started with -ecf) and prints each\n"
    "reply (\"<BOOL>1\", \"<NUM>42\", \"<STR>text\", \"<ERR>9\") on a line of its own.\n"
    "Without COMMAND, reads one command per line from standard input (empty\n"
    "lines are skipped).\n"
    "\n"
    "Options:\n"
    "  --timeout MS        wait at most MS milliseconds for each reply\n"
    "                      (default: until it comes or the server goes away)\n"
    "  --grant-timeout MS  wait at most MS for the connection grant (default 5000)\n"
    "  --send-timeout MS   give up when the server does not take a message\n"
    "                      within MS (default 15000)\n"
    "  --no-reply          send the commands without waiting for replies\n"
    "                      (for commands that send none)\n"
    "  -h, --help          show this text\n"
    "\n"
    "Exit status: 0 when every command was sent (and answered), 1 when there\n"
    "is no server, no grant, a failed send or a missing reply, 2 for bad usage.\n";

// The defaults here are also written out in kUsage, so change both together. A reply timeout of -1
// reaches WaitReply as a negative value, which means no limit.
struct Options {
  int replyTimeoutMs = -1;
  int grantTimeoutMs = 5000;
  unsigned sendTimeoutMs = 15000;
  bool waitReplies = true;
  std::vector<std::string> commands;
  bool fromStdin = true;
};

// Accepts a whole decimal number from 0 to 86400000 and leaves value untouched otherwise. "12x"
// fails because end stops at the x, and an empty text because end never moves. A number too large
// for long comes back as LONG_MAX or LONG_MIN and fails the range check, so the cast to int cannot
// overflow.
bool readNumber(const char* text, int& value) {
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || number < 0 || number > 86400000) return false;
  value = static_cast<int>(number);
  return true;
}

// 0 to run, 1 for --help, 2 for bad usage.
int parse(int argc, char** argv, Options& options) {
  // Options and commands may be mixed. Everything is parsed before anything is sent, so an option
  // given after a command still applies to it.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") return 1;
    if (arg == "--no-reply") {
      options.waitReplies = false;
      continue;
    }
    if (arg == "--timeout" || arg == "--grant-timeout" || arg == "--send-timeout") {
      int value = 0;
      if (i + 1 >= argc || !readNumber(argv[i + 1], value)) {
        std::fprintf(stderr, "ecfclient: %s needs a number of milliseconds\n", arg.c_str());
        return 2;
      }
      // Steps over the number, which would otherwise be taken for a command.
      ++i;
      if (arg == "--timeout") options.replyTimeoutMs = value;
      if (arg == "--grant-timeout") options.grantTimeoutMs = value;
      if (arg == "--send-timeout") options.sendTimeoutMs = static_cast<unsigned>(value);
      continue;
    }
    // Only a leading double dash marks an unknown option; a text such as "-x" is sent as a
    // command.
    if (arg.size() > 1 && arg.compare(0, 2, "--") == 0) {
      std::fprintf(stderr, "ecfclient: unknown option %s (see --help)\n", arg.c_str());
      return 2;
    }
    // Even an empty argument counts as a command and turns off reading standard input, whereas
    // empty input lines are skipped.
    options.commands.push_back(arg);
    options.fromStdin = false;
  }
  return 0;
}

// Sends one command and, unless replies are turned off, prints its reply. False means the reason
// is already on stderr, so main only has to set the exit status.
bool run(ecfclient::EcfClient& client, const std::string& command, const Options& options) {
  std::string error;
  if (!client.SendText(command, &error)) {
    std::fprintf(stderr, "ecfclient: %s\n", error.c_str());
    return false;
  }
  if (!options.waitReplies) return true;
  const auto reply = client.WaitReply(options.replyTimeoutMs, &error);
  if (!reply) {
    std::fprintf(stderr, "ecfclient: %s for %s\n", error.c_str(), command.c_str());
    return false;
  }
  // Written by length, because a reply is raw bytes and may contain a zero byte.
  std::fwrite(reply->data(), 1, reply->size(), stdout);
  std::fputc('\n', stdout);
  // Flushed after each reply, so that a program reading through a pipe gets it before the next
  // command is sent.
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  switch (parse(argc, argv, options)) {
    case 1:
      std::fputs(kUsage, stdout);
      return 0;
    case 2:
      return 2;
    default:
      break;
  }
  ecfclient::EcfClient client(options.sendTimeoutMs);
  std::string error;
  if (!client.Connect(options.grantTimeoutMs, &error)) {
    std::fprintf(stderr, "ecfclient: %s\n", error.c_str());
    return 1;
  }
  if (!options.fromStdin) {
    for (const auto& command : options.commands) {
      // Stops at the first failure. Replies carry no mark of their command and are matched by
      // order alone, so after a timeout a late reply would be taken for the next command's.
      if (!run(client, command, options)) return 1;
    }
    return 0;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    // Input with CRLF line ends leaves a carriage return after getline; without this a blank line
    // would not count as empty.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (!run(client, line, options)) return 1;
  }
  return 0;
}
