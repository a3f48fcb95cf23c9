// The field commands on a real archive and the folder part's real lists.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "folders/list_view.h"
#include <QWidget>

#include "commandserver/ecf_field_commands.h"
#include "commandserver/ecf_field_writes.h"
#include "commandserver/ecf_filing_window.h"
#include "database/dao_session.h"
#include "database/test_archive.h"
#include "folders/item_keys.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/program_state/database_globals.h"

namespace {

// Gives each test an open archive with one folder and one document in it, and makes the fixture's
// own folder part the filing window, so that the ShowNew functions act on lists the test can
// inspect.
class EcfFields : public storetest::ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    openArchive();
    folder = addRow(QStringLiteral("Map"), 0, true);
    doc = addRow(QStringLiteral("Doc"), folder);
    ECF::FilingWindow w;
    w.folders = &part;
    ECF::SetFilingWindow(std::move(w));
  }
  void TearDown() override {
    // The filing window holds a bare pointer to part, so it is emptied before the fixture and its
    // members go.
    ECF::SetFilingWindow({});
    ArchiveTest::TearDown();
  }
  QString stored(qint32 id, const QString& column) {
    dao::Recordset rs = g_dbMain.openRecordset(
        QStringLiteral("SELECT %1 FROM Folders WHERE ID = ?1").arg(column), {id});
    return rs.eof() ? QStringLiteral("<none>") : rs.field(0).value().toString();
  }
  // Declared before part, which is given its address: members are built in this order and
  // destroyed in reverse.
  QWidget client;
  folders::MainFolders part{&client};
  qint32 folder = 0;
  qint32 doc = 0;
};

TEST_F(EcfFields, WritesAreCutToWholeCharactersAndReadBack) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x93\x84");  // one character, two UTF-16 units
  struct Case {
    ECF::FieldColumn column;
    QString written;
    QString expected;
  };
  // The Word3 case puts the cut at the emoji: 49 letters and the emoji make 50 characters but 51
  // UTF-16 units, so a cut by units would leave half a pair. The Postal case has quotes and a
  // percent sign, which must pass unchanged because the text is bound. The Date case is no real
  // day: SetField stores it, as the check on dates belongs to the command.
  const QList<Case> cases{
      {ECF::FieldColumn::Name, QString(60, QLatin1Char('n')), QString(50, QLatin1Char('n'))},
      {ECF::FieldColumn::Notes, QString(200, QLatin1Char('x')), QString(50, QLatin1Char('x'))},
      {ECF::FieldColumn::Word3, QString(49, QLatin1Char('w')) + emoji + QStringLiteral("tail"),
       QString(49, QLatin1Char('w')) + emoji},
      {ECF::FieldColumn::Postal, QStringLiteral("it's \"%s\" ('"), QStringLiteral("it's \"%s\" ('")},
      {ECF::FieldColumn::Date, QStringLiteral("20240230"), QStringLiteral("20240230")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ECF::ColumnName(c.column).toStdString());
    QString text = c.written;
    ASSERT_EQ(ECF::SetField(c.column, doc, text, 50), ECF::ECF_OK);
    EXPECT_EQ(text, c.expected);  // the caller sees what was written
    EXPECT_EQ(stored(doc, ECF::ColumnName(c.column)), c.expected);
    QString read;
    ASSERT_EQ(ECF::GetField(c.column, read, doc), ECF::ECF_OK);
    EXPECT_EQ(read, c.expected);
  }
  // Starts with old text to show that a column without content overwrites what the caller had.
  QString read = QStringLiteral("stale");
  EXPECT_EQ(ECF::GetField(ECF::FieldColumn::Content, read, doc), ECF::ECF_OK);
  EXPECT_EQ(read, QString());
  QString text = QStringLiteral("x");
  EXPECT_EQ(ECF::SetField(ECF::FieldColumn::Name, 999, text, 50), ECF::ECF_ERR_DOCUMENT);
  EXPECT_EQ(ECF::GetField(ECF::FieldColumn::Name, text, 999), ECF::ECF_ERR_DOCUMENT);
  // 0 and 6 lie just outside the range on either side.
  EXPECT_FALSE(ECF::WordColumn(0));
  EXPECT_FALSE(ECF::WordColumn(6));
  EXPECT_EQ(ECF::WordColumn(5), ECF::FieldColumn::Word5);

  // With the archive closed, both calls must answer before they try the database.
  DAOImpl::DBClose();
  EXPECT_EQ(ECF::SetField(ECF::FieldColumn::Name, doc, text, 50), ECF::ECF_ERR_NODATABASE);
  EXPECT_EQ(ECF::GetField(ECF::FieldColumn::Name, text, doc), ECF::ECF_ERR_NODATABASE);
}

TEST_F(EcfFields, WritesKeepWorkingAcrossReopensAndAReadOnlyArchiveRefusesThem) {
  // Each archive's connection keeps the write prepared; a reopened archive
  // prepares its own, and every column keeps its own statement.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Name and Notes are written in turn with different texts, so a prepared statement reused for
    // the wrong column would show in the reads below.
    for (int i = 0; i < 3; ++i) {
      QString name = QStringLiteral("Name %1.%2").arg(round).arg(i);
      ASSERT_EQ(ECF::SetField(ECF::FieldColumn::Name, doc, name, 50), ECF::ECF_OK);
      QString notes = QStringLiteral("Notes %1.%2").arg(round).arg(i);
      ASSERT_EQ(ECF::SetField(ECF::FieldColumn::Notes, doc, notes, 50), ECF::ECF_OK);
      EXPECT_EQ(stored(doc, QStringLiteral("Name")),
                QStringLiteral("Name %1.%2").arg(round).arg(i));
      EXPECT_EQ(stored(doc, QStringLiteral("Notes")),
                QStringLiteral("Notes %1.%2").arg(round).arg(i));
    }
    // A missing row is told apart, and the caller's text stays as given.
    QString text(60, QLatin1Char('m'));
    // SetField cuts a copy and hands it back only after a row has changed, so all 60 characters
    // must still be here.
    EXPECT_EQ(ECF::SetField(ECF::FieldColumn::Name, 999, text, 50), ECF::ECF_ERR_DOCUMENT);
    EXPECT_EQ(text, QString(60, QLatin1Char('m')));
    // Reopened at the end of each round: the second round writes through a new connection, and the
    // checks after the loop find an open archive.
    DAOImpl::DBClose();
    ASSERT_EQ(DAOImpl::DBOpen(main_, false, false, storetest::version5()), 0);
  }
  // An empty name is stored empty, not as Null.
  QString empty = QStringLiteral("");
  ASSERT_EQ(ECF::SetField(ECF::FieldColumn::Name, doc, empty, 50), ECF::ECF_OK);
  // Asked in SQL because stored() cannot tell Null from empty text; Name = '' is not true for
  // Null.
  EXPECT_EQ(rowCount(QStringLiteral("SELECT ID FROM Folders WHERE ID = ?1 AND Name = ''"), {doc}),
            1);

  DAOImpl::DBClose();
  // The same archive again, now read-only, which sends SetField down its recordset branch.
  ASSERT_EQ(DAOImpl::DBOpen(main_, false, true, storetest::version5()), 0);
  ASSERT_TRUE(g_dbMain.isReadOnly());
  QString name = QStringLiteral("Refused");
  EXPECT_EQ(ECF::SetField(ECF::FieldColumn::Name, doc, name, 50), ECF::ECF_ERR_UNDEFINED);
  // Still the empty name written before the reopen, so the refused write left nothing behind.
  EXPECT_EQ(stored(doc, QStringLiteral("Name")), QString());
  // The row is looked up before the write is tried, so a missing one is reported as missing even
  // here.
  EXPECT_EQ(ECF::SetField(ECF::FieldColumn::Name, 999, name, 50), ECF::ECF_ERR_DOCUMENT);
}

TEST_F(EcfFields, NewNamesAndDatesShowInTheListOrTheTree) {
  // The document gets an item only in the list and the folder a node only in the tree, so each
  // ShowNewName call below has one place to find its id. The second call must fall through from
  // the list to the tree.
  folders::ListRow* item = folders::AddKeyedItem(part.lvFolders, nullptr,
                                                folders::ItemKey(folders::kPicturePrefix, doc), "Doc");
  QTreeWidgetItem* node = folders::AddKeyedItem(part.tvFolders, nullptr,
                                                folders::ItemKey(folders::kFolderPrefix, folder), "Map");
  ASSERT_TRUE(item && node);
  ECF::ShowNewName(doc, QStringLiteral("Nieuw"));
  ECF::ShowNewName(folder, QStringLiteral("Andere map"));
  ECF::ShowNewDate(doc, QStringLiteral("20230115"));
  ECF::ShowNewName(999, QStringLiteral("none"));  // neither: nothing changes
  EXPECT_EQ(item->text(0), QStringLiteral("Nieuw"));
  EXPECT_EQ(node->text(0), QStringLiteral("Andere map"));
  // Column 2 carries a key beside its visible text; both must follow the new date.
  EXPECT_EQ(folders::KeyOf(item, 2), folders::DateKey(QStringLiteral("20230115")));
  EXPECT_FALSE(item->text(2).isEmpty());
}

}  // namespace
