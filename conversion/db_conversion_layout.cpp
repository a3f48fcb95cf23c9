// The layout conversions of DBConversion: version 4 to 5 and back, and the
// Tenvaro edition's first layout to its second.

#include <algorithm>
#include <cmath>
#include <vector>

#include "conversion/conversion_steps.h"
#include "conversion/db_conversion.h"

namespace conversion {
namespace {

using steps::attempt;

const QString kWordFields[] = {QStringLiteral("Word6"), QStringLiteral("Word7"),
                               QStringLiteral("Word8")};
const QString kMergeCondition =
    QStringLiteral("length(Notes)>0 OR length(Word6)>0 OR length(Word7)>0 OR length(Word8)>0");

// Whether a row still holds a word in one of the word fields the table has;
// true as well when that cannot be told.
bool wordsLeft(dao::Database& db, const dao::TableDef& folders) {
  QStringList tests;
  for (const QString& name : kWordFields) {
    bool present = false;
    attempt([&] { present = folders.hasField(name); });
    if (present) tests << QStringLiteral("length(%1)>0").arg(name);
  }
  if (tests.isEmpty()) return false;
  long long left = 1;
  attempt([&] {
    left = db.openRecordset("SELECT COUNT(*) AS CNT FROM Folders WHERE " + tests.join(" OR "))
               .value("CNT")
               .toLongLong();
  });
  return left != 0;
}

}  // namespace

void DBConversion::raiseProgress(short& highest) {
  if (progress_) progress_(highest);
  steps::doEvents();
}

// The field changes and word merge the forward conversions share. Each row's
// merged notes and its emptied word fields are written in one update, so a
// row is either merged whole or left as it was; the word fields are dropped
// only when no row holds a word any more.
DBConversion::MergeResult DBConversion::addVersion5Fields(dao::Database& db) {
  // The new fields and their values in one transaction: each filling update
  // rewrites every row, and one journal for all of them is a third of the
  // writes of one each.
  const bool fieldsInTrans = attempt([&] { db.beginTrans(); }) == 0;
  AddField(db, "Folders", "Page", 3, 1);
  steps::doEvents();
  AddField(db, "Folders", "Width", 4, 0);
  steps::doEvents();
  AddField(db, "Folders", "Height", 4, 0);
  steps::doEvents();
  AddField(db, "Folders", "Content", 12);
  steps::doEvents();

  dao::TableDef folders;
  attempt([&] {
    folders = db.tableDef("Folders");
    folders.field("Content").setAllowZeroLength(true);
  });
  if (fieldsInTrans && attempt([&] { db.commitTrans(); }) > 0) attempt([&] { db.rollback(); });

  // The ids of the rows to merge, taken once: a merged row may still match
  // the condition (its notes are not empty), so batches name their rows.
  std::vector<qint64> ids;
  if (attempt([&] {
        dao::Recordset rs = db.openRecordset(
            "SELECT ID FROM Folders WHERE " + kMergeCondition + " ORDER BY ID");
        while (!rs.eof()) {
          ids.push_back(rs.value("ID").toLongLong());
          rs.moveNext();
        }
        rs.close();
      }) == 0) {
    // One statement merges a batch of rows and one commit ends it: a commit
    // per row costs a journal sync each. When the batch's statement fails
    // (a row that cannot be written), its rows are written one by one, so
    // each row is merged whole or keeps its notes and words, and the others
    // of the batch are kept; a batch that cannot be committed keeps its
    // words, which the check below finds.
    const QString merged = QStringLiteral(
        "UPDATE Folders SET Notes = ifnull(Notes, '')"
        " || CASE WHEN length(Word6) > 0 THEN char(13, 10) || Word6 ELSE '' END"
        " || CASE WHEN length(Word7) > 0 THEN char(13, 10) || Word7 ELSE '' END"
        " || CASE WHEN length(Word8) > 0 THEN char(13, 10) || Word8 ELSE '' END,"
        " Word6 = NULL, Word7 = NULL, Word8 = NULL WHERE ");
    const QString batchRows =
        merged + QStringLiteral("ID BETWEEN ?1 AND ?2 AND (") + kMergeCondition + ')';
    const QString oneRow = merged + QStringLiteral("ID = ?1");
    constexpr std::size_t kRowsPerCommit = 1000;
    const long total = static_cast<long>(ids.size());
    long done = 0;
    short highest = 0;
    for (std::size_t first = 0; first < ids.size(); first += kRowsPerCommit) {
      const std::size_t last = std::min(ids.size(), first + kRowsPerCommit) - 1;
      const bool inBatch = attempt([&] { db.beginTrans(); }) == 0;
      const bool whole = inBatch && attempt([&] {
                           db.execute(batchRows, {ids[first], ids[last]});
                         }) == 0;
      if (!whole) {
        for (std::size_t k = first; k <= last; ++k) attempt([&] { db.execute(oneRow, {ids[k]}); });
      }
      if (inBatch && attempt([&] { db.commitTrans(); }) > 0) attempt([&] { db.rollback(); });
      // Progress as a row-by-row merge reports it: each percent reached.
      for (std::size_t k = first; k <= last; ++k) {
        ++done;
        const float share = static_cast<float>(done) / static_cast<float>(total) * 100.0f;
        // Rounded half to even, as the default rounding mode does.
        const short rounded = static_cast<short>(std::nearbyint(share));
        short percentage = static_cast<short>(MinValue(rounded, short(100)).toInt());
        if (percentage > highest) {
          highest = percentage;
          raiseProgress(highest);
        }
      }
    }
  }

  const bool left = wordsLeft(db, folders);
  if (!left) {
    // Each dropped field rewrites the table: one transaction for the three.
    const bool dropInTrans = attempt([&] { db.beginTrans(); }) == 0;
    for (const QString& name : kWordFields) {
      attempt([&] {
        if (folders.hasField(name)) folders.deleteField(name);
      });
    }
    if (dropInTrans && attempt([&] { db.commitTrans(); }) > 0) attempt([&] { db.rollback(); });
  }
  return left ? MergeResult::WordsLeft : MergeResult::Complete;
}

bool DBConversion::ConvertScanbaseV4ToV5(const QString& sDatabaseName, const QString& sV4Pwd,
                                         const QString& sV5Pwd) {
  if (!steps::fileFound(sDatabaseName)) return false;
  dao::Database db;
  if (attempt([&] {
        db = steps::open(sDatabaseName, true, sV4Pwd);
        db.tableDef("Folders");
      }) > 0) {
    attempt([&] { db.close(); });
    return false;
  }
  const MergeResult merged = addVersion5Fields(db);
  attempt([&] { db.close(); });
  // Words left behind keep the old password, so the version check offers the
  // conversion again and the next run merges the rest.
  if (merged == MergeResult::WordsLeft) return false;
  return ChangePassword(sDatabaseName, sV4Pwd, sV5Pwd) == 0;
}

bool DBConversion::ConvertScanbaseV5ToV4(const QString& sDatabaseName, const QString& sV4Pwd,
                                         const QString& sV5Pwd) {
  if (!steps::fileFound(sDatabaseName)) return false;
  dao::Database db;
  dao::TableDef folders;
  if (attempt([&] {
        db = steps::open(sDatabaseName, true, sV5Pwd);
        steps::doEvents();
        // One statement for both kinds of row, so the recognised text is
        // appended once or not at all.
        db.execute(
            "UPDATE Folders SET Notes = CASE WHEN Notes IS NULL THEN Content "
            "ELSE Notes || char(10) || char(13) || Content END "
            "WHERE (NOT IsFolder) AND Content IS NOT NULL");
        steps::doEvents();
        folders = db.tableDef("Folders");
      }) > 0) {
    attempt([&] { db.close(); });
    return false;
  }
  for (const QString& name : kWordFields) {
    AddField(db, "Folders", name, 10);
    attempt([&] { folders.field(name).setSize(50); });
    attempt([&] { folders.field(name).setAllowZeroLength(true); });
  }
  for (const char* name : {"Page", "Content", "Width", "Height"}) {
    attempt([&] { folders.deleteField(name); });
    steps::doEvents();
  }
  attempt([&] { db.close(); });
  return ChangePassword(sDatabaseName, sV5Pwd, sV4Pwd) == 0;
}

bool DBConversion::ConvertTVScanbase(const QString& sDatabaseName, const QString& sPwd) {
  if (!steps::fileFound(sDatabaseName)) return false;
  dao::Database db;
  if (attempt([&] { db = steps::open(sDatabaseName, true, sPwd); }) > 0) {
    attempt([&] { db.close(); });
    return false;
  }
  // The second layout already, unless an earlier run left words to merge.
  if (attempt([&] { db.openRecordset("SELECT Page, Content FROM Folders").close(); }) == 0) {
    dao::TableDef folders;
    attempt([&] { folders = db.tableDef("Folders"); });
    if (!wordsLeft(db, folders)) {
      attempt([&] { db.close(); });
      return true;
    }
  }
  const MergeResult merged = addVersion5Fields(db);
  attempt([&] { db.close(); });
  return merged == MergeResult::Complete;
}

}  // namespace conversion
