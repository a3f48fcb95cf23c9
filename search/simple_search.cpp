#include <QCoreApplication>
#include <QPointer>

#include "folders/main_folders.h"
#include "foundations/log_writer.h"
#include "foundations/user_utilities.h"
#include "platform/dao/database.h"
#include "search/dlg_search.h"
#include "search/search_engines.h"
#include "search/search_run.h"
#include "search/simple_terms.h"

namespace search {

namespace {

SimpleFields readFields(const dao::Recordset& rs) {
  static const char* const kNames[] = {"Name",  "Word1", "Word2",   "Word3", "Word4",
                                       "Word5", "Notes", "Content", "Postal"};
  SimpleFields fields;
  for (std::size_t i = 0; i < fields.size(); ++i)
    fields[i] = User::NullToString(rs.value(QString::fromLatin1(kNames[i])));
  return fields;
}

}  // namespace

void RunSimpleSearch(dlgSearch* dialog, dao::Database* db, const QString& text) {
  QPointer<dlgSearch> guard(dialog);
  // Both counts are reported: the terms alone decide what is listed.
  SearchRun run(dialog, db, false);
  run.SetBoxFirst(true);
  if (guard && guard->mainFolders) guard->mainFolders->EndSearchResultsSort();
  run.Start();
  if (!run.Running()) return;

  QStringList must, mustNot;
  if (!ParseSimpleSearch(text, must, mustNot)) {
    User::WriteLog(QStringLiteral("Search: Parse error"), true, LOG_ERROR);
    ParseSimpleSearch(User::RemoveQuotes(text), must, mustNot);
  }

  dao::Recordset rs;
  try {
    if (!db || !db->isOpen()) throw dao::DaoError(91, QString());
    rs = db->openForwardOnly(QStringLiteral("SELECT * FROM Folders ORDER BY IsFolder, Name"));
  } catch (const dao::DaoError& e) {
    if (!run.Fail(e.number())) return;
    run.Fail(91);
    return;
  }
  QCoreApplication::processEvents();
  // A stop asked for before the first row ends the run without the question.
  if (!run.StopAsked())
    RunRows(run, rs, [&](const HitRow&) { return MatchesTerms(readFields(rs), must, mustNot); });
  if (run.Running()) run.End(true);
}

}  // namespace search
