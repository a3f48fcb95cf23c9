#include "commandlib/ecf_server.h"

#include "commandlib/ecf_protocol.h"

#include <algorithm>
#include <cstdlib>

#include <unistd.h>

namespace trovecfc {
namespace {

constexpr winmsg::UINT kSendFlags = winmsg::SMTO_BLOCK | winmsg::SMTO_ABORTIFHUNG;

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
    case MSG_START:
      m_strReceived.clear();
      m_nReceivedBytes = 0;
      break;
    case MSG_SENDING:
      if (m_strReceived.size() < m_settings.maxTextBytes) m_strReceived += ParamByte(wParam);
      ++m_nReceivedBytes;
      break;
    case MSG_END:
      TextComplete();
      break;
    case MSG_CONNECT:
      // Any other program's window may connect; a new client replaces the
      // previous one.
      if (IsOwnWindow(static_cast<winmsg::HWND>(wParam))) {
        if (m_log) m_log->Write("Connection refused: the client window is the server's own");
        break;
      }
      m_hwndClient = static_cast<winmsg::HWND>(wParam);
      if (m_log) m_log->Write("Client connected");
      Notify(ECF_CB_CONNECT);
      m_strReceived.clear();
      m_nReceivedBytes = 0;
      break;
    default:  // MSG_GRANT and unknown opcodes: nothing
      break;
  }
  return 0;
}

void CEcfServerDlg::TextComplete() {
  // The buffer is kept: a text sent without a new start continues it.
  List(m_strReceived);
  if (m_nReceivedBytes > m_settings.maxTextBytes) {
    m_queue.EnqueueRejected();
    if (m_log) {
      m_log->Write("Text of " + std::to_string(m_nReceivedBytes) +
                   " bytes is too long; answered as an unknown command");
    }
  } else if (m_queue.EnqueueCommand(m_strReceived) == ECF_ERR_QUEUEFULL) {
    if (m_log) m_log->Write("Queue full, text not kept: " + Printable(m_strReceived));
  } else if (m_log) {
    m_log->Write("Received: " + Printable(m_strReceived));
  }
  Notify(ECF_CB_COMMAND);
}

void CEcfServerDlg::List(std::string_view text) {
  std::string entry(text.substr(0, m_settings.maxListedBytes));
  if (m_nReceivedBytes > entry.size()) entry += "...";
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

bool CEcfServerDlg::SendToClient(winmsg::LPARAM opcode, winmsg::WPARAM wParam,
                                 unsigned timeoutMs, bool* gone) {
  bool sent = false;
  if (m_bAllowTimeout) {
    winmsg::LRESULT result = 0;
    sent = winmsg::SendMessageTimeout(m_hwndClient, WM_ECF, wParam, opcode, kSendFlags, timeoutMs,
                                      &result);
  } else {
    winmsg::SendMessage(m_hwndClient, WM_ECF, wParam, opcode);
    sent = !winmsg::GetLastError();
  }
  if (gone) *gone = !sent && winmsg::GetLastError() == winmsg::Error::kWindowGone;
  return sent;
}

int CEcfServerDlg::SendReply(std::string_view text) {
  if (m_hwndClient == 0) {
    if (m_log) m_log->Write("Reply not sent, no client: " + Printable(text));
    return 0;
  }
  try {
    const unsigned timeout = m_settings.replyTimeoutMs;
    bool gone = false;
    const bool started = SendToClient(MSG_START, 0, timeout, &gone);
    // Without time-outs every byte is sent; with them only after a start
    // that arrived. A client that is gone never comes back, so the rest of
    // the text is not offered to it.
    if (!gone && (started || !m_bAllowTimeout)) {
      for (char byte : text) {
        SendToClient(MSG_SENDING, ByteParam(byte), timeout, &gone);
        if (gone) break;
      }
    }
    const bool ended = !gone && SendToClient(MSG_END, 0, timeout, &gone);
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
  int granted = 0;
  if (winmsg::IsWindow(m_hwndClient)) {
    granted = SendToClient(MSG_GRANT, 0, m_settings.grantTimeoutMs, nullptr) || !allowTimeout;
  }
  if (m_log) m_log->Write(granted ? "Connection granted" : "Grant not delivered");
  return granted;
}

}  // namespace trovecfc
