#pragma once
// Handing a mail to the desktop's mail program through xdg-email.

#include <string>
#include <vector>

namespace trov5wui {

struct MailMessage {
  std::string recipient;  // trimmed; empty: the user fills it in
  std::string subject;
  std::string body;
  std::vector<std::string> attachments;  // paths, in order
};

// The absolute path of an executable regular file called name in a folder
// of PATH (the first one), or "" when there is none.
std::string FindOnPath(const char* name);

// The argument vector after the program name: --utf8; --subject and --body
// only when not empty (xdg-email refuses an empty value); --attach per file,
// in order; the recipient after --to, so that a text starting with "-" or
// lacking "@" is taken as the recipient too.
std::vector<std::string> MailArguments(const MailMessage& mail);

// Runs program with the arguments, its standard streams on /dev/null, and
// waits for it. Its exit code, or -1 when it could not start or did not exit
// normally.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace trov5wui
