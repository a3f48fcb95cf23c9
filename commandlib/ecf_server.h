#pragma once
// The server object of the channel: the hidden "ECF Server" window with the
// text being received, the queue, the inspection list of received texts,
// the recorded client window and the time-out switch. Everything runs on the
// thread that created it.

#include "commandlib/ecf_command_queue.h"
#include "commandlib/ecf_log.h"
#include "commandlib/trovecfc.h"
#include "platform/winmsg/winmsg.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trovecfc {

struct EcfServerSettings {
  unsigned replyTimeoutMs = 15000;  // each message of a reply, when time-outs are allowed
  unsigned grantTimeoutMs = 15;     // the grant, when time-outs are allowed
  // A client cannot make the server hold more than this per text (longer
  // texts are answered as unknown commands) ...
  std::size_t maxTextBytes = 64 * 1024;
  // ... nor grow the inspection list past this many entries of this length.
  std::size_t maxListed = 1000;
  std::size_t maxListedBytes = 256;
};

// The settings with the time-outs taken from TROVECFC_REPLY_TIMEOUT_MS and
// TROVECFC_GRANT_TIMEOUT_MS when set (1 to 15000), so that tests need not
// wait for the real ones.
EcfServerSettings SettingsFromEnvironment();

class CEcfServerDlg {
 public:
  explicit CEcfServerDlg(EcfServerSettings settings = {}, const EcfLog* log = nullptr);
  ~CEcfServerDlg();
  CEcfServerDlg(const CEcfServerDlg&) = delete;
  CEcfServerDlg& operator=(const CEcfServerDlg&) = delete;

  // Creates the window on the first call only; a failed creation is not
  // tried again. Whether the window exists.
  bool CreateServerWindow();
  winmsg::HWND handle() const;
  void SetCallback(EcfCallback callback) { m_pfnCallback = callback; }

  // Sends `text` to the client (start, each byte, end). 0 when no client
  // ever connected or sending failed; 1 otherwise, also when the client is
  // gone or did not answer.
  int SendReply(std::string_view text);
  // Records the time-out switch for this and later replies and sends the
  // grant. 1 when the client window exists and took the grant.
  int GrantRequest(bool allowTimeout);

  bool ClientExists() const;
  // Whether `window` belongs to the server's program: its own window, or a
  // window its event loop serves. Such a window is refused as a client.
  bool IsOwnWindow(winmsg::HWND window) const;
  CEcfCommandQueue& queue() { return m_queue; }
  // The received texts, most recent `maxListed`, cut to `maxListedBytes`,
  // sorted: a view for inspection only.
  std::vector<std::string> ListedCommands() const;

 private:
  winmsg::LRESULT WindowProc(winmsg::UINT msg, winmsg::WPARAM wParam, winmsg::LPARAM lParam);
  void TextComplete();
  void List(std::string_view text);
  void Notify(std::int32_t reason);
  // One message to the client; false when it failed. `gone` is set when the
  // client window no longer exists.
  bool SendToClient(winmsg::LPARAM opcode, winmsg::WPARAM wParam, unsigned timeoutMs,
                    bool* gone);

  EcfServerSettings m_settings;
  const EcfLog* m_log;
  std::string m_strReceived;
  std::size_t m_nReceivedBytes = 0;  // including those past the limit
  EcfCallback m_pfnCallback = nullptr;
  std::deque<std::string> m_lbCommands;
  CEcfCommandQueue m_queue;
  bool m_bAllowTimeout = false;
  winmsg::HWND m_hwndClient = 0;
  std::unique_ptr<winmsg::Window> m_window;
  bool m_bCreateTried = false;
};

}  // namespace trovecfc
