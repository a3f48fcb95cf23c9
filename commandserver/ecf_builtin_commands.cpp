/*
 * Carries out the basic commands through the host's hooks and shared program state.
 * RunBuiltinCommand picks a branch by the command's number, reads arguments by position and
 * returns a result code; an answer for the client, where there is one, goes into the reply. Hooks
 * may be unset: depending on the command, nothing happens, a default is answered or the command
 * counts as unknown. Opening a database runs through OpenDatabase and SwitchDatabase, which ask
 * the host to refresh its loaded state after failures too.
 */
#include "commandserver/ecf_builtin_commands.h"

#include <QFile>

#include <sys/stat.h>

#include "commandserver/ecf_arguments.h"
#include "commandserver/ecf_host.h"
#include "commandserver/ecf_server_start.h"
#include "commandserver/ecf_state.h"
#include "commandserver/wait/ecf_leave_wait.h"
#include "foundations/file_operations.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/registry.h"

namespace ECF {
namespace {

// stat follows symbolic links, so a link to a regular file passes, while a folder, a device or a
// dangling link does not.
bool isRegularFile(const QString& file) {
  struct stat st{};
  return !file.isEmpty() && ::stat(QFile::encodeName(file).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Modes 1 and 2 leave before the reply; an unlisted mode changes nothing and is still answered
// with true.
EcfResult printCommand(const CommandArgs& args, CommandReply& reply) {
  switch (args.Num16(0)) {
    case 1:
    case 2:
      return ECF_ERR_UNKNOWNCMD;  // printing is installed by the print commands
    case 4:
      g_alEcfPrintList.append(args.Num32(1));
      break;
    case 8:
      ResetIdList(g_alEcfPrintList);
      break;
    default:
      break;
  }
  reply.Bool(true);
  return ECF_OK;
}

// The flags are bits tested in a fixed order, and only the first match acts: 0x0C appends the id
// without resetting the list, and 0x14 only asks for the state. With none of the tested bits set
// the answer is simply true.
EcfResult ocrCommand(const CommandArgs& args, CommandReply& reply) {
  const std::int16_t flags = args.Num16(0);
  if (flags & 0x10) {
    const auto& state = CurrentHost().OcrState;
    if (!state) return ECF_ERR_UNKNOWNCMD;
    const int s = state(args.Num32(1));
    // Not recognisable: the command answers for itself and counts as done.
    if (s == 2) reply.Err(ECF_ERR_DOCUMENT);
    else reply.Bool(s != 0);
    return ECF_OK;
  }
  if (flags & 0x04) {
    g_alEcfOcrList.append(args.Num32(1));
  } else if (flags & 0x08) {
    ResetIdList(g_alEcfOcrList);
  } else if (flags & 0x03) {
    return ECF_ERR_UNKNOWNCMD;  // recognition is installed by the text commands
  }
  reply.Bool(true);
  return ECF_OK;
}

// The database check comes before the mode is looked at. Unlike in printCommand, an unlisted mode
// is an error.
EcfResult mergeCommand(const CommandArgs& args, CommandReply& reply) {
  if (!g_bEcfDatabaseLoaded) return ECF_ERR_NODATABASE;
  switch (args.Num16(0)) {
    case 2:
      if (g_alEcfMergeList.size() <= 1) return ECF_ERR_DOCUMENT;
      return ECF_ERR_UNKNOWNCMD;  // merging is installed by the merge commands
    case 4:
      return ECF_ERR_UNKNOWNCMD;
    case 8:
      ResetIdList(g_alEcfMergeList);
      reply.Num32(0);
      return ECF_OK;
    default:
      return ECF_ERR_INVALIDARG;
  }
}

}  // namespace

void RefreshDatabaseLoaded() {
  if (const auto& refresh = CurrentHost().RefreshDatabaseLoaded) refresh();
}

// A false from the operation means busy, an exception from it a bad file. The refresh follows
// either way, since a failed switch may leave another state than before.
EcfResult SwitchDatabase(const std::function<bool(const QString&)>& operation, const QString& file) {
  if (!operation) return ECF_ERR_UNKNOWNCMD;
  EcfResult result = ECF_ERR_INVALIDFILE;
  try {
    result = operation(file) ? ECF_OK : ECF_ERR_BUSY;
  } catch (...) {
    result = ECF_ERR_INVALIDFILE;
  }
  RefreshDatabaseLoaded();
  return result;
}

EcfResult OpenDatabase(const QString& file) {
  // Checked first, so a missing file gives ECF_ERR_INVALIDFILE even when the host has no SetDB.
  if (!isRegularFile(file)) {
    RefreshDatabaseLoaded();
    return ECF_ERR_INVALIDFILE;
  }
  return SwitchDatabase(CurrentHost().SetDB, file);
}

EcfResult SetLayout(std::int16_t flags) {
  if (const auto& show = CurrentHost().ShowControls) show(flags);
  return ECF_OK;
}

EcfResult SetButtonText(std::int16_t button, const QString& caption, const QString& toolTip) {
  if (button != 1 && button != 2) return ECF_OK;
  if (const auto& set = CurrentHost().SetButtonText) set(button, caption, toolTip);
  return ECF_OK;
}

void EnterWaitState() {
  NoteWaitingClient();
  if (const auto& wait = CurrentHost().SetWaitState) wait(true);
}

EcfResult RunBuiltinCommand(const CommandSpec& spec, const CommandArgs& args, CommandReply& reply) {
  Host& host = CurrentHost();
  switch (spec.id) {
    // Window, layout and wait commands.
    case 1:
      if (host.Minimize) host.Minimize();
      return ECF_OK;
    case 2: {
      const bool active = host.Activate ? host.Activate() : false;
      User::WriteLog(QStringLiteral("ECF: SetForegroundWindow returned: %1").arg(active ? 1 : 0), true,
                     LOG_NOTICE);
      return ECF_OK;
    }
    // SetVisible is skipped only when the window is out of sight and already marked hidden.
    // Otherwise the flag takes its result, so without that hook the reply is false.
    case 3: {
      const bool visible = host.IsVisible && host.IsVisible();
      if (visible || !g_bEcfHidden) g_bEcfHidden = host.SetVisible && host.SetVisible(false);
      reply.Bool(g_bEcfHidden);
      return ECF_OK;
    }
    // The mirror of command 3: a failed or missing SetVisible sets the hidden flag, and the reply
    // is false.
    case 4: {
      const bool visible = host.IsVisible && host.IsVisible();
      if (!visible || g_bEcfHidden) g_bEcfHidden = !(host.SetVisible && host.SetVisible(true));
      reply.Bool(!g_bEcfHidden);
      return ECF_OK;
    }
    case 5:
      return SetLayout(args.Num16(0));
    case 6:
      if (host.ShowAbout) host.ShowAbout();
      return ECF_OK;
    case 7:
      if (host.Quit) host.Quit();
      return ECF_OK;
    case 905:
      return SetButtonText(args.Num16(0), args.Text(1), args.Text(2));
    case 906:
      EnterWaitState();
      return ECF_OK;
    case 59:
      // Text that is neither on nor off leaves the flag as it was, and the reply is still true.
      ParseOnOff(g_bEcfErrorMessages, args.Text(0));
      reply.Bool(true);
      return ECF_OK;
    case 68:
      ParseOnOff(g_bEcfAllowUserClose, args.Text(0));
      if (host.EnableExit) host.EnableExit(g_bEcfAllowUserClose);
      reply.Bool(true);
      return ECF_OK;

    // Database commands (NEWDB is installed by the main program).
    case 9: {
      const EcfResult result = OpenDatabase(args.Text(0));
      if (result == ECF_OK) reply.Bool(true);
      return result;
    }
    case 76: {
      // The stored path, or the default below the program's folder, passes the same file check as
      // a path sent by a client.
      const QString file = Registry::GetStringDefault(
          HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
          QStringLiteral("Database"), FileOperations::GetAppPath() + QStringLiteral("/Scanbases/Scanbase30.dat"));
      const EcfResult result = OpenDatabase(file);
      if (result == ECF_OK) reply.Bool(true);
      return result;
    }
    case 75:
      reply.Str(g_sOpenDatabase);
      return ECF_OK;
    case 60:
      reply.Num16(host.accessType);
      return ECF_OK;

    // Folders.
    case 11: {
      if (!host.OpenVirtualPath) return ECF_ERR_UNKNOWNCMD;
      // The hook starts from the current folder, and the id is stored back whatever the result;
      // only a success replies with it.
      std::int32_t id = g_lEcfFolderId;
      const EcfResult result = host.OpenVirtualPath(args.Text(0), id);
      g_lEcfFolderId = id;
      if (result == ECF_OK) reply.Num32(id);
      return result;
    }
    case 12:
      if (!host.VirtualPathId) return ECF_ERR_UNKNOWNCMD;
      reply.Num32(host.VirtualPathId(args.Text(0)));
      return ECF_OK;
    case 15:
      reply.Num32(host.GetParent ? host.GetParent() : 0);
      return ECF_OK;

    // The search description and scan mode.
    case 44:
      ClearSearchDescription();
      reply.Bool(true);
      return ECF_OK;
    case 46:
    case 50:
      // Commands 46 and 50 keep at most 50 characters; 48 and 69 below store the text at full
      // length.
      StoreArgument(spec.id == 46 ? g_sEcfSearchName : g_sEcfSearchPostal, args.Text(0), 50);
      reply.Bool(true);
      return ECF_OK;
    case 48:
    case 69:
      StoreArgument(spec.id == 48 ? g_sEcfSearchNotes : g_sEcfSearchContent, args.Text(0));
      reply.Bool(true);
      return ECF_OK;
    case 67:
      g_bEcfScanMultipage = args.Flag(0);
      reply.Bool(true);
      return ECF_OK;

    // List modes.
    case 24:
      return printCommand(args, reply);
    case 62:
      return ocrCommand(args, reply);
    case 70:
      return mergeCommand(args, reply);
    case 71:
      if (!g_bEcfDatabaseLoaded) return ECF_ERR_NODATABASE;
      return ECF_ERR_UNKNOWNCMD;

    default:
      return ECF_ERR_UNKNOWNCMD;
  }
}

}  // namespace ECF
