// MOVEDOC over a real archive and the folder part's real lists and tree,
// without the rest of the window. Events handled while the target path is
// opened may take the document or the window away meanwhile: the answer
// says whether the rows moved.

#include "commandserver/ecf_delete_move_commands.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <memory>

#include "commandserver/ecf_filing_window.h"
#include "editing/delete_test_archive.h"
#include "folders/main_folders.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/database.h"

namespace {

class EcfMoveDocument : public deletetest::DeleteArchiveTest {
 protected:
  void TearDown() override {
    ECF::SetFilingWindow({});
    part.reset();
    DeleteArchiveTest::TearDown();
  }
  void openWindow() {
    part = std::make_unique<folders::MainFolders>(&client);
    ECF::FilingWindow w;
    w.folders = part.get();
    ECF::SetFilingWindow(std::move(w));
  }
  qint32 folderNamed(const QString& name) {
    dao::Recordset rs = g_dbMain.openRecordset(
        QStringLiteral("SELECT ID FROM Folders WHERE Name = ?1 AND IsFolder"), {name});
    return rs.eof() ? -1 : rs.value(QStringLiteral("ID")).toInt();
  }

  QWidget client;
  std::unique_ptr<folders::MainFolders> part;
};

TEST_F(EcfMoveDocument, AnswersWhetherTheRowsMoved) {
  enum class Meanwhile { Nothing, DocumentDeleted, WindowClosed };
  const struct Case {
    Meanwhile meanwhile;
    ECF::EcfResult result;
    bool moved;
  } cases[] = {
      {Meanwhile::Nothing, ECF::ECF_OK, true},
      // Nothing could move: never answered as done.
      {Meanwhile::DocumentDeleted, ECF::ECF_ERR_DOCUMENT, false},
      // The rows still move without the window, and the answer says so.
      {Meanwhile::WindowClosed, ECF::ECF_OK, true},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.meanwhile));
    openWindow();
    const QString suffix = QString::number(++round);
    const qint32 from = addFolder("From" + suffix);
    const QList<qint32> doc = addDocument("doc" + suffix, from, 2);
    QObject context;
    if (c.meanwhile == Meanwhile::DocumentDeleted)
      QTimer::singleShot(0, &context, [&doc] {
        g_dbMain.execute(QStringLiteral("DELETE FROM Folders WHERE ID = ?1 OR ID = ?2"),
                         {doc[0], doc[1]});
      });
    if (c.meanwhile == Meanwhile::WindowClosed)
      QTimer::singleShot(0, &context, [this] { part.reset(); });
    const QString path = "\\To" + suffix + "\\Deeper";
    // A follow-up page names its whole document.
    EXPECT_EQ(ECF::MoveDocument(doc[1], [&path] { return path; }, [] { return false; }), c.result);
    const qint32 to = folderNamed("Deeper");
    ASSERT_GT(to, 0);
    for (qint32 id : doc) {
      if (c.moved) {
        EXPECT_EQ(field(id, QStringLiteral("Parent")).toInt(), to) << id;
      } else {
        EXPECT_FALSE(hasRow(id)) << id;
      }
    }
    g_dbMain.execute(QStringLiteral("UPDATE Folders SET Name = 'Done' WHERE ID = ?1"), {to});
  }
}

}  // namespace
