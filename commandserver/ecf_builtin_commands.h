#pragma once
// The commands the dispatcher does itself: the window, layout and wait
// commands, the database commands, the search-text stores and the list
// modes of PRINT, OCRPROCESS and MERGE. A command whose work lives in a
// module not installed yet answers ECF_ERR_UNKNOWNCMD.

#include <QString>
#include <functional>

#include "commandserver/ecf_execute.h"

namespace ECF {

EcfResult RunBuiltinCommand(const CommandSpec& spec, const CommandArgs& args, CommandReply& reply);

// ECF_CMD_OPENDB's work: 0 opened, 11 no such regular file or an error, 3
// refused. g_bEcfDatabaseLoaded is brought up to date on every road.
EcfResult OpenDatabase(const QString& file);
// Runs the window's switch to `file` (SetDB, SetNewDB): 0 done, 3 refused,
// 11 on an error, 9 without the operation; then RefreshDatabaseLoaded.
EcfResult SwitchDatabase(const std::function<bool(const QString&)>& operation, const QString& file);
// g_bEcfDatabaseLoaded brought up to date from the window.
void RefreshDatabaseLoaded();
// ECF_CMD_LAYOUT's, ECF_CMD_BTNTXT's and ECF_CMD_WAITFORRESONSE's work.
EcfResult SetLayout(std::int16_t flags);
EcfResult SetButtonText(std::int16_t button, const QString& caption, const QString& toolTip);
void EnterWaitState();

}  // namespace ECF
