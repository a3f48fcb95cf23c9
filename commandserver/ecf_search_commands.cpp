#include "commandserver/ecf_search_commands.h"

#include <QDate>
#include <QLineEdit>

#include "commandserver/ecf_execute.h"
#include "commandserver/ecf_state.h"
#include "folders/main_folders.h"
#include "foundations/custom_date.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/occupied.h"
#include "search/dlg_search.h"
#include "search/search_command.h"

namespace ECF {

namespace {

// A text that passes the date check and names a day of the calendar.
bool isCalendarDay(const QString& ymd) {
  return CustomDate::IsValidYMD(ymd) &&
         QDate(ymd.left(4).toInt(), ymd.mid(4, 2).toInt(), ymd.mid(6, 2).toInt()).isValid();
}


}  // namespace

EcfResult SetSearchWord(std::int16_t n, const QString& word) {
  if (n < 1 || n > 4) return ECF_ERR_INVALIDARG;
  g_asEcfSearchWord[n - 1] = word;
  return ECF_OK;
}

EcfResult SetSearchDates(const QString& first, const QString& last) {
  if (!isCalendarDay(first) || !isCalendarDay(last)) return ECF_ERR_INVALIDARG;
  g_bEcfSearchDates = true;
  g_sEcfSearchFrom = first;
  g_sEcfSearchTo = last;
  return ECF_OK;
}

EcfResult SimpleSearch(const QString& text, bool silent, const SearchCommandHooks& hooks) {
  QPointer<dlgSearch> dialog;
  {
    shell::BusyScope busy(hooks.mainWindow);
    dialog = hooks.loadDialog ? hooks.loadDialog() : nullptr;
    if (!dialog) return ECF_OK;
    User::WriteLog(Lanuage::FormatText(QStringLiteral("ECF: Simple Search query.")), true, LOG_NOTICE);
    dialog->txtSimpleSearch->setText(text);
    dialog->m_nSearchMode = 2;
    search::RunChosenSearch(dialog, hooks.mainWindow, silent);
  }
  if (dialog) {
    search::ShowFirstHit(dialog->mainFolders, dialog->m_nSearchMode >= 1);
    if (dialog) dialog->deleteLater();
  }
  return ECF_OK;
}

void InstallSearchCommands(SearchCommandHooks hooks) {
  SetOperation(47, [](const CommandArgs& args, CommandReply& reply) {
    const EcfResult r = SetSearchWord(args.Num16(0), args.Text(1));
    if (r == ECF_OK) reply.Bool(true);
    return r;
  });
  SetOperation(49, [](const CommandArgs& args, CommandReply& reply) {
    const EcfResult r = SetSearchDates(args.Text(0), args.Text(1));
    if (r == ECF_OK) reply.Bool(true);
    return r;
  });
  SetOperation(77, [hooks](const CommandArgs& args, CommandReply& reply) {
    const QString text = args.Text(0);
    const bool silent = args.Flag(1);
    const EcfResult r = SimpleSearch(text, silent, hooks);
    reply.Bool(true);
    return r;
  });
}

}  // namespace ECF
