/*
 * Settles the logging globals before the debug window is loaded. The order matters: loading
 * empties the log file, so its path must be set by then, and the window's visibility follows from
 * the level and the switch.
 */
#include "shell/splash_log.h"

#include "database/archive_templates.h"
#include "foundations/debug_console.h"
#include "foundations/file_operations.h"
#include "foundations/frm_debug.h"
#include "foundations/registry.h"
#include "foundations/sys_info.h"
#include "foundations/program_state/program_globals.h"

namespace frmSplash {

void SetUpLog() {
  const std::int32_t level =
      Registry::GetDWORDDefault(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                                QStringLiteral("LogLevel"), 0);
  // A value that does not fit the level's eight bits counts as no log.
  g_nLogLevel = level >= 0 && level <= 255 ? std::uint8_t(level) : 0;
  // Uses the level after the range check: a stored 300 has become 0, so only the switch can still
  // turn debug mode on.
  g_bDebugWindow = g_nLogLevel >= 3 || SysInfo::HasSwitch(QStringLiteral("debug"));
  g_sLogFile = FileOperations::GetAppPath() + QStringLiteral("/sortavo.log");
  DebugConsole::SetTemplates({[] { return archive::templateBytes(archive::Template::Pictures); },
                              [] { return archive::templateBytes(archive::Template::Folders); }});
  frmDebug* window = frmDebug::Load();
  window->setVisible(g_bDebugWindow);
  if (!g_bDebugWindow) frmDebug::Unload();
}

}  // namespace frmSplash
