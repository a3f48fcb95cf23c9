#include "commandserver/ecf_search_commands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "commandserver/ecf_execute.h"
#include "commandserver/ecf_held.h"
#include "commandserver/ecf_state.h"
#include "folders/main_folders.h"
#include "foundations/custom_date.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/occupied.h"
#include "platform/dao/dao_error.h"
#include "search/dlg_search.h"
#include "search/search_command.h"

namespace ECF {

namespace {

// A text that passes the date check and names a day of the calendar.
bool isCalendarDay(const QString& ymd) {
  return CustomDate::IsValidYMD(ymd) &&
         QDate(ymd.left(4).toInt(), ymd.mid(4, 2).toInt(), ymd.mid(6, 2).toInt()).isValid();
}

// The kept description into the dialog's boxes. The dates go to the pickers
// as dates: handed over as display text with a two-digit year, a date
// outside the century window would land in the other century.
void fillCriteria(dlgSearch& d) {
  d.txtName->setEditText(g_sEcfSearchName);
  d.txtNotes->setPlainText(g_sEcfSearchNotes);
  d.txtOcr->setPlainText(g_sEcfSearchContent);
  for (std::size_t i = 0; i < d.txtWord.size(); ++i) d.txtWord[i]->setEditText(g_asEcfSearchWord[i]);
  d.txtPostal->setText(g_sEcfSearchPostal);
  d.ResetDtFields();
  if (g_bEcfSearchDates) {
    const auto ymd = [](const QString& text) { return QDate::fromString(text, QStringLiteral("yyyyMMdd")); };
    d.dtFrom->setDate(ymd(g_sEcfSearchFrom));
    d.dtTo->setDate(ymd(g_sEcfSearchTo));
  }
}

// The folder the search is limited to; a path that cannot be resolved names
// no folder.
std::int32_t searchFolder(const QString& path, const SearchCommandHooks& hooks) {
  if (!path.isEmpty() && path != QStringLiteral("\\")) {
    g_bEcfSearchAllFolders = false;
    try {
      return hooks.virtualPathId ? hooks.virtualPathId(path) : -1;
    } catch (const dao::DaoError&) {
      return -1;
    }
  }
  if (g_bEcfSearchAllFolders) return 0;
  return hooks.getParent ? hooks.getParent() : 0;
}

// Puts the command's folder back however the search ends.
class FolderIdRestore {
 public:
  FolderIdRestore() : saved_(g_lEcfFolderId) {}
  ~FolderIdRestore() { g_lEcfFolderId = saved_; }
  FolderIdRestore(const FolderIdRestore&) = delete;
  FolderIdRestore& operator=(const FolderIdRestore&) = delete;

 private:
  std::int32_t saved_;
};

// The end every external search shares: the first hit, then the dialog
// unloaded.
void finishSearch(const QPointer<dlgSearch>& dialog) {
  if (!dialog) return;
  search::ShowFirstHit(dialog->mainFolders, dialog->m_nSearchMode >= 1);
  if (dialog) dialog->deleteLater();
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
  finishSearch(dialog);
  return ECF_OK;
}

EcfResult Search(std::int16_t flags, const QString& path, bool silent,
                 const SearchCommandHooks& hooks) {
  QPointer<dlgSearch> dialog;
  {
    shell::BusyScope busy(hooks.mainWindow);
    g_bEcfSearchAllFolders = (flags & 0x04) == 0;
    g_bEcfSearchFoldersOnly = (flags & 0x01) != 0;
    g_bEcfSearchNotExact = (flags & 0x02) != 0;
    dialog = hooks.loadDialog ? hooks.loadDialog() : nullptr;
    if (!dialog) return ECF_OK;
    fillCriteria(*dialog);
    FolderIdRestore restore;
    g_lEcfFolderId = searchFolder(path, hooks);
    if (!dialog) return ECF_OK;
    dialog->cbThisFolderOnly->setChecked(!g_bEcfSearchAllFolders);
    dialog->cbFoldersOnly->setChecked(g_bEcfSearchFoldersOnly);
    dialog->cbExact->setChecked(!g_bEcfSearchNotExact);
    User::WriteLog(Lanuage::FormatText(QStringLiteral("ECF: Search query.")), true, LOG_NOTICE);
    dialog->m_nSearchMode = 1;
    search::RunChosenSearch(dialog, hooks.mainWindow, silent);
  }
  finishSearch(dialog);
  return ECF_OK;
}

void InstallSearchCommands(SearchCommandHooks hooks) {
  // A search cut short by another program's hold found not what stands:
  // no success, the dispatcher answers it.
  SetOperation(45, [hooks](const CommandArgs& args, CommandReply& reply) {
    const EcfResult r = Search(args.Num16(0), args.Text(1), args.Flag(2), hooks);
    if (CommandMetHold()) return ECF_ERR_UNDEFINED;
    reply.Bool(true);
    return r;
  });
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
    if (CommandMetHold()) return ECF_ERR_UNDEFINED;
    reply.Bool(true);
    return r;
  });
}

}  // namespace ECF
