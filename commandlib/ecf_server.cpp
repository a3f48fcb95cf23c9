#include "commandlib/ecf_server.h"

#include "commandlib/ecf_protocol.h"

#include <algorithm>
#include <cstdlib>

#include <unistd.h>

namespace trovecfc {
namespace {

constexpr winmsg::UINT kSendFlags = winmsg::SMTO_BLOCK | winmsg::SMTO_ABORTIFHUNG;
constexpr std::size_t kMaxGrantsDue = 64;

void takeTimeout(const char* name, unsigned& value) {
  const char* text = std::getenv(name);
  if (!text) return;
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (end != text && *end == '\0' && number >= 1 && number <= 15000) {
    value = static_cast<unsigned>(number);
  }
}

}  // namespace

EcfServerSettings SettingsFromEnvironment() {
  EcfServerSettings settings;
  takeTimeout("TROVECFC_REPLY_TIMEOUT_MS", settings.replyTimeoutMs);
  takeTimeout("TROVECFC_GRANT_TIMEOUT_MS", settings.grantTimeoutMs);
  return settings;
}

CEcfServerDlg::CEcfServerDlg(EcfServerSettings settings, const EcfLog* log)
    : m_settings(settings), m_log(log) {}

CEcfServerDlg::~CEcfServerDlg() = default;

bool CEcfServerDlg::CreateServerWindow() {
  if (!m_bCreateTried) {
    m_bCreateTried = true;
    std::error_code error;
    m_window = winmsg::Window::Create(
        [this](winmsg::UINT msg, winmsg::WPARAM wParam, winmsg::LPARAM lParam) {
          return WindowProc(msg, wParam, lParam);
        },
        kServerTitle, error);
    if (m_log) {
      m_log->Write(m_window ? "Listening" : "Cannot create the server window: " + error.message());
    }
  }
  return m_window != nullptr;
}

winmsg::HWND CEcfServerDlg::handle() const { return m_window ? m_window->handle() : 0; }

bool CEcfServerDlg::ClientExists() const { return winmsg::IsWindow(m_hwndClient); }

bool CEcfServerDlg::IsOwnWindow(winmsg::HWND window) const {
  // Replies sent to the server window come back as commands, whose replies
  // come back again, without end.
  if (window == handle()) return true;
  // A window of this layer on this thread is served while a reply waits.
  if (winmsg::IsThreadWindow(window)) return false;
  // Any other window of this program is served only by the event loop that
  // a reply blocks: the reply would hang the program. A window whose
  // maker cannot be told is not trusted either.
  const long process = winmsg::GetWindowProcessId(window);
  return process == static_cast<long>(::getpid()) || (process == 0 && winmsg::IsWindow(window));
}

winmsg::LRESULT CEcfServerDlg::WindowProc(winmsg::UINT msg, winmsg::WPARAM wParam,
                                          winmsg::LPARAM lParam) {
  if (msg != WM_ECF) return 0;
  switch (lParam) {
    case MSG_START: {
      Sender& sender = CurrentSender();
      sender.received.clear();
      sender.receivedBytes = 0;
      break;
    }
    case MSG_SENDING: {
      Sender& sender = CurrentSender();
      if (sender.received.size() < m_settings.maxTextBytes) sender.received += ParamByte(wParam);
      ++sender.receivedBytes;
      break;
    }
    case MSG_END:
      TextComplete(CurrentSender());
      break;
    case MSG_CONNECT:
      // Any other program's window may connect.
      if (IsOwnWindow(static_cast<winmsg::HWND>(wParam))) {
        if (m_log) m_log->Write("Connection refused: the client window is the server's own");
        break;
      }
      Connect(CurrentSender(), static_cast<winmsg::HWND>(wParam));
      break;
    default:  // MSG_GRANT and unknown opcodes: nothing
      break;
  }
  return 0;
}

CEcfServerDlg::Sender& CEcfServerDlg::CurrentSender() {
  const std::uint64_t id = winmsg::CurrentSender();
  // A closed connection never sends again: what it left unfinished goes.
  std::erase_if(m_senders, [id](const auto& entry) {
    return entry.first != 0 && entry.first != id && !winmsg::IsSenderConnected(entry.first);
  });
  return m_senders[id];
}

void CEcfServerDlg::Connect(Sender& sender, winmsg::HWND client) {
  sender.client = client;
  sender.received.clear();
  sender.receivedBytes = 0;
  m_hwndClient = client;
  // Each client that asks gets its own grant, also when another asks
  // before the host grants. A sender cannot grow the list without end.
  if (std::find(m_grantsDue.begin(), m_grantsDue.end(), client) == m_grantsDue.end()) {
    if (m_grantsDue.size() >= kMaxGrantsDue) m_grantsDue.erase(m_grantsDue.begin());
    m_grantsDue.push_back(client);
  }
  if (m_log) m_log->Write("Client connected");
  Notify(ECF_CB_CONNECT);
}

void CEcfServerDlg::TextComplete(Sender& sender) {
  // The buffer is kept: a text sent without a new start continues it.
  List(sender.received, sender.receivedBytes);
  // A sender that never connected is taken for the client of the moment.
  const winmsg::HWND client = sender.client != 0 ? sender.client : m_hwndClient;
  if (sender.receivedBytes > m_settings.maxTextBytes) {
    m_queue.EnqueueRejected(client);
    if (m_log) {
      m_log->Write("Text of " + std::to_string(sender.receivedBytes) +
                   " bytes is too long; answered as an unknown command");
    }
  } else if (m_queue.EnqueueCommand(sender.received, client) == ECF_ERR_QUEUEFULL) {
    if (m_log) m_log->Write("Queue full, text not kept: " + Printable(sender.received));
  } else if (m_log) {
    m_log->Write("Received: " + Printable(sender.received));
  }
  Notify(ECF_CB_COMMAND);
}

void CEcfServerDlg::List(std::string_view text, std::size_t receivedBytes) {
  std::string entry(text.substr(0, m_settings.maxListedBytes));
  if (receivedBytes > entry.size()) entry += "...";
  m_lbCommands.push_back(std::move(entry));
  while (m_lbCommands.size() > m_settings.maxListed) m_lbCommands.pop_front();
}

std::vector<std::string> CEcfServerDlg::ListedCommands() const {
  std::vector<std::string> sorted(m_lbCommands.begin(), m_lbCommands.end());
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

void CEcfServerDlg::Notify(std::int32_t reason) {
  if (m_pfnCallback) m_pfnCallback(reason);
}

bool CEcfServerDlg::SendToClient(winmsg::HWND client, winmsg::LPARAM opcode,
                                 winmsg::WPARAM wParam, unsigned timeoutMs, bool* gone) {
  bool sent = false;
  if (m_bAllowTimeout) {
    winmsg::LRESULT result = 0;
    sent = winmsg::SendMessageTimeout(client, WM_ECF, wParam, opcode, kSendFlags, timeoutMs,
                                      &result);
  } else {
    winmsg::SendMessage(client, WM_ECF, wParam, opcode);
    sent = !winmsg::GetLastError();
  }
  if (gone) *gone = !sent && winmsg::GetLastError() == winmsg::Error::kWindowGone;
  return sent;
}

int CEcfServerDlg::SendReply(std::string_view text) { return SendReplyTo(CommandClient(), text); }

int CEcfServerDlg::SendReplyTo(winmsg::HWND client, std::string_view text) {
  if (client == 0) client = m_hwndClient;
  if (client == 0) {
    if (m_log) m_log->Write("Reply not sent, no client: " + Printable(text));
    return 0;
  }
  try {
    const unsigned timeout = m_settings.replyTimeoutMs;
    bool gone = false;
    const bool started = SendToClient(client, MSG_START, 0, timeout, &gone);
    // Without time-outs every byte is sent; with them only after a start
    // that arrived. A client that is gone never comes back, so the rest of
    // the text is not offered to it.
    if (!gone && (started || !m_bAllowTimeout)) {
      for (char byte : text) {
        SendToClient(client, MSG_SENDING, ByteParam(byte), timeout, &gone);
        if (gone) break;
      }
    }
    const bool ended = !gone && SendToClient(client, MSG_END, 0, timeout, &gone);
    if (m_log) {
      m_log->Write((ended ? "Replied: " : "Reply not delivered: ") + Printable(text));
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

int CEcfServerDlg::GrantRequest(bool allowTimeout) {
  m_bAllowTimeout = allowTimeout;
  // Taken out first: a client that asks while the grants go out is
  // granted next time.
  std::vector<winmsg::HWND> clients;
  clients.swap(m_grantsDue);
  if (clients.empty()) clients.push_back(m_hwndClient);
  int granted = 0;
  for (const winmsg::HWND client : clients) {
    int one = 0;
    const char* failure = "Grant not delivered";
    if (winmsg::IsWindow(client)) {
      one = SendToClient(client, MSG_GRANT, 0, m_settings.grantTimeoutMs, nullptr) || !allowTimeout;
      // A client too slow to answer within the time-out still has the
      // grant: it takes it when it next reads its messages.
      if (!one && winmsg::GetLastError() == winmsg::Error::kTimedOut) {
        failure = "Grant not answered in time";
      }
    }
    if (m_log) m_log->Write(one ? "Connection granted" : failure);
    granted |= one;
  }
  return granted;
}

}  // namespace trovecfc
