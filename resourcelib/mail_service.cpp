#include "resourcelib/mail_service.h"

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "resourcelib/library_log.h"
#include "resourcelib/worker_thread.h"
#include "resourcelib/xdg_email.h"

namespace trov5wui {
namespace {

// Simple Mail result codes, as the log reports them.
constexpr int kSuccess = 0;
constexpr int kUserAbort = 1;
constexpr int kFailure = 2;
constexpr int kLoginFailure = 3;
constexpr int kNotAvailable = -1;

// Looked for once per load of the library.
const std::string g_mailProgram = FindOnPath("xdg-email");

struct MailState {
  std::mutex lists;
  std::vector<std::string> attachments;
  std::mutex sending;  // one mail program at a time
  std::mutex pendingLock;
  std::vector<std::string> deleteAtExit;
};

std::atomic<bool> g_stateMade{false};

// Never destroyed: a mail worker may still run while the process exits.
MailState& mailState() {
  static MailState* instance = [] {
    auto* made = new MailState;
    g_stateMade.store(true);
    return made;
  }();
  return *instance;
}

void removeFiles(const std::vector<std::string>& files) {
  AppendLog("Mail: Removing temporary files...\n");
  for (const std::string& file : files) {
    if (::unlink(file.c_str()) != 0) AppendLog("Mail: Error: could not remove temp file!\n");
  }
}

void keepUntilExit(const std::vector<std::string>& files) {
  MailState& state = mailState();
  std::lock_guard lock(state.pendingLock);
  state.deleteAtExit.insert(state.deleteAtExit.end(), files.begin(), files.end());
}

int send(const std::string& program, const MailMessage& mail, bool deleteAfter) {
  if (program.empty()) return kNotAvailable;
  AppendLog("Mail: Open dialog...\n");
  const int result = RunProgram(program, MailArguments(mail)) == 0 ? kSuccess : kFailure;
  // Registered before the line, so whoever saw the line may end the process.
  if (result == kSuccess && deleteAfter) keepUntilExit(mail.attachments);
  AppendLog("Mail: Sent: [" + std::to_string(result) + "]\n");
  return result;
}

void finish(int result, const MailMessage& mail, bool deleteAfter) {
  if (result != kSuccess && result != kUserAbort && result != kLoginFailure) {
    AppendLog("E-mail kon niet worden verstuurd!\n\n MAPI code: " + std::to_string(result));
  }
  if (deleteAfter && result != kSuccess) removeFiles(mail.attachments);
}

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Runs when the process ends (the library is pinned by then): the mail
// program has had the program's whole session to read the files it was given.
__attribute__((destructor)) void removeHandedOverFiles() {
  if (!g_stateMade.load()) return;
  MailState& state = mailState();
  std::vector<std::string> files;
  {
    std::lock_guard lock(state.pendingLock);
    files.swap(state.deleteAtExit);
  }
  if (!files.empty()) removeFiles(files);
}

}  // namespace

void AttachMailFile(std::string path) {
  if (path.empty()) return;
  MailState& state = mailState();
  std::lock_guard lock(state.lists);
  state.attachments.push_back(std::move(path));
}

void ClearMailAttachments() {
  MailState& state = mailState();
  std::lock_guard lock(state.lists);
  state.attachments.clear();
}

void SendMail(std::string recipient, std::string subject, std::string body, bool deleteAfter) {
  MailState& state = mailState();
  MailMessage mail{trimmed(recipient), std::move(subject), std::move(body), {}};
  {
    std::lock_guard lock(state.lists);
    mail.attachments.swap(state.attachments);
  }
  const std::string program = g_mailProgram;
  auto work = [&state, program, mail, deleteAfter] {
    std::lock_guard queue(state.sending);
    finish(send(program, mail, deleteAfter), mail, deleteAfter);
  };
  auto announce = [](long id) { AppendLog("Mail: Executing thread " + std::to_string(id) + "\n"); };
  if (!StartWorker(std::move(work), announce)) {
    AppendLog("Mail: Unable to start thread\n");
    finish(kFailure, mail, deleteAfter);
  }
}

}  // namespace trov5wui
