#include <QCoreApplication>
#include <QPointer>
#include <array>
#include <optional>
#include <tuple>

#include "folders/main_folders.h"
#include "foundations/log_writer.h"
#include "foundations/user_utilities.h"
#include "platform/dao/database.h"
#include "search/search_engines.h"
#include "search/search_run.h"
#include "search/simple_terms.h"

namespace search {

namespace {

constexpr const char* kFieldNames[] = {"Name",  "Word1", "Word2",   "Word3", "Word4",
                                       "Word5", "Notes", "Content", "Postal"};

// The nine fields of a row, looked up once per recordset. A table lacking
// one of them is read by name, which fails on each row as it always did.
class FieldsReader {
 public:
  explicit FieldsReader(const dao::Recordset& rs) : rs_(rs) {
    try {
      for (std::size_t i = 0; i < fields_.size(); ++i)
        fields_[i] = rs.field(QString::fromLatin1(kFieldNames[i]));
    } catch (const dao::DaoError&) {
      byName_ = true;
    }
  }
  SimpleFields read() const {
    SimpleFields fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
      fields[i] = User::NullToString(byName_ ? rs_.value(QString::fromLatin1(kFieldNames[i]))
                                             : fields_[i]->value());
    return fields;
  }

 private:
  const dao::Recordset& rs_;
  bool byName_ = false;
  std::array<std::optional<dao::Field>, std::tuple_size_v<SimpleFields>> fields_;
};

}  // namespace

void RunSimpleSearch(SearchWindow* dialog, dao::Database* db, const QString& text) {
  SearchWindowRef guard(dialog);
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
  if (!run.StopAsked()) {
    const FieldsReader fields(rs);
    RunRows(run, rs, [&](const HitRow&) { return MatchesTerms(fields.read(), must, mustNot); });
  }
  if (run.Running()) run.End(true);
}

}  // namespace search
