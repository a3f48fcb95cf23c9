#pragma once
// The server object of the channel: the hidden "ECF Server" window with the
// texts being received, the queue, the inspection list of received texts,
// the client windows and the time-out switch. Everything runs on the
// thread that created it.
//
// Several clients may be connected at once. Each sender (a client
// program's connection to the window) has its own text being received and
// the client window it connected with; each command text keeps that window,
// and its reply goes there, whoever connected since.

#include "commandlib/ecf_command_queue.h"
#include "commandlib/ecf_log.h"
#include "commandlib/trovecfc.h"
#include "platform/winmsg/winmsg.h"

#include <cstddef>
#include <deque>
#include <map>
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

  // Sends `text` (start, each byte, end) to the client that sent the
  // current command, or, when that is not known, to the client that
  // connected last. 0 when there is no such client or sending failed; 1
  // otherwise, also when the client is gone or did not answer.
  int SendReply(std::string_view text);
  // The same to `client`, a window CommandClient gave (0: as SendReply
  // without a known client).
  int SendReplyTo(winmsg::HWND client, std::string_view text);
  // The client window that sent the current command; 0 when not known.
  winmsg::HWND CommandClient() const { return m_queue.CommandClient(); }
  // Records the time-out switch for this and later replies and sends the
  // grant to every client that asked since the last grant (none asked: to
  // the client that connected last). 1 when one of them exists and took it.
  int GrantRequest(bool allowTimeout);

  // Whether the client that connected last still exists.
  bool ClientExists() const;
  // Whether `window` belongs to the server's program: its own window, or a
  // window its event loop serves. Such a window is refused as a client.
  bool IsOwnWindow(winmsg::HWND window) const;
  CEcfCommandQueue& queue() { return m_queue; }
  // The received texts, most recent `maxListed`, cut to `maxListedBytes`,
  // sorted: a view for inspection only.
  std::vector<std::string> ListedCommands() const;

 private:
  // What the server keeps of one sender.
  struct Sender {
    std::string received;            // the text being received
    std::size_t receivedBytes = 0;   // including those past the limit
    winmsg::HWND client = 0;         // the window it connected with
  };

  winmsg::LRESULT WindowProc(winmsg::UINT msg, winmsg::WPARAM wParam, winmsg::LPARAM lParam);
  // The sender of the message being handled; senders whose connection has
  // closed are forgotten on the way.
  Sender& CurrentSender();
  void Connect(Sender& sender, winmsg::HWND client);
  void TextComplete(Sender& sender);
  void List(std::string_view text, std::size_t receivedBytes);
  void Notify(std::int32_t reason);
  // One message to a client; false when it failed. `gone` is set when the
  // client window no longer exists.
  bool SendToClient(winmsg::HWND client, winmsg::LPARAM opcode, winmsg::WPARAM wParam,
                    unsigned timeoutMs, bool* gone);

  EcfServerSettings m_settings;
  const EcfLog* m_log;
  // By winmsg::CurrentSender; 0 holds the clients of this very thread.
  std::map<std::uint64_t, Sender> m_senders;
  EcfCallback m_pfnCallback = nullptr;
  std::deque<std::string> m_lbCommands;
  CEcfCommandQueue m_queue;
  bool m_bAllowTimeout = false;
  winmsg::HWND m_hwndClient = 0;  // the client that connected last
  std::vector<winmsg::HWND> m_grantsDue;  // clients that asked since the last grant
  std::unique_ptr<winmsg::Window> m_window;
  bool m_bCreateTried = false;
};

}  // namespace trovecfc
