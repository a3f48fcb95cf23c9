/*
 * Builds a working archive, picture store, scan dialog and capture part for each test, and gives
 * the tests ways to look at the result. The hooks either answer from the fixture's own fields or
 * append their arguments to lists, so a test can check what capture asked for. The query helpers
 * read the archive and its picture databases directly, while WhenShown answers windows that open
 * while the tested call is still running.
 */
#include "capture/capture_test_fixture.h"

#include <QFile>

#include "database/dao_session.h"
#include "platform/dao/recordset.h"
#include "platform/scanner/default_source.h"
#include "platform/scanner/sane_test_config.h"
#include "foundations/program_state/program_globals.h"

namespace capturetest {

void CaptureTest::SetUp() {
  storetest::ArchiveTest::SetUp();
  sanetest::adoptParentConfig();
  // The saved default source is removed here and again in TearDown, so no test starts with a
  // scanner chosen by another.
  QFile::remove(scanner::defaultSourceFile());
  openArchive();
  folder = addRow("Inbox", 0, true);
  database::MainStoreNeighbours n;
  n.lMain = &lMain;
  n.getParent = [this] { return folder; };
  // Reads dialog when called, not now: the store is built before the dialog exists.
  n.invertImages = [this] { return dialog->InvertImages(); };
  store = std::make_unique<database::MainStore>(n);
  capture::CaptureHooks hooks;
  hooks.store = [this] { return store.get(); };
  hooks.getParent = [this] { return folder; };
  hooks.foldersLoad = [this](qint32 f, qint32 select, bool, bool) { loads.append({f, select}); };
  hooks.folderStands = [this](qint32 f) {
    standsAsked.append(f);
    return rowCount("SELECT ID FROM FOLDERS WHERE ID = ?1", {f}) > 0;
  };
  hooks.setOccupied = [this](bool on, bool) { occupiedCalls.append(on); };
  hooks.ocrAvailable = [this] { return ocr; };
  hooks.ocrDocuments = [this](const QList<qint32>& ids) { recognised.append(ids); };
  dialog = std::make_unique<dlgNewPic>(&lMain, nullptr, hooks);
  capture = std::make_unique<capture::MainCapture>(*dialog, hooks);
}

// Goes in reverse order of SetUp, because capture was given a reference to the dialog and both
// reach the store through the hooks.
void CaptureTest::TearDown() {
  capture.reset();
  dialog.reset();
  store.reset();
  g_bEcfMode = false;
  QFile::remove(scanner::defaultSourceFile());
  storetest::ArchiveTest::TearDown();
}

// A column name cannot be a bound parameter, so it is joined into the SQL; only the id is bound.
// Gives an invalid QVariant when no row has the id.
QVariant CaptureTest::field(qint32 id, const QString& name) {
  dao::Recordset rs =
      g_dbMain.openRecordset("SELECT " + name + " FROM FOLDERS WHERE ID = ?1", {QVariant(id)});
  return rs.eof() ? QVariant() : rs.value(name);
}

qint64 CaptureTest::storedPictures() {
  qint64 n = 0;
  QStringList paths;
  {
    // The paths are collected first, so this recordset is gone before the picture databases are
    // closed and reopened one by one.
    dao::Recordset rs = g_dbMain.openRecordset("SELECT DATABASE FROM DATABASES");
    for (; !rs.eof(); rs.moveNext()) paths << rs.value("DATABASE").toString();
  }
  DAOImpl::DBClosePicbase();
  for (const QString& path : paths) {
    if (!QFile::exists(path)) continue;
    dao::Database db = dao::Database::open(path, false, false, storetest::version5());
    dao::Recordset rs = db.openRecordset("SELECT ID FROM PICTURES WHERE PICTURE IS NOT NULL");
    for (; !rs.eof(); rs.moveNext()) ++n;
  }
  return n;
}

QList<CaptureTest::Doc> CaptureTest::docs() {
  QList<Doc> out;
  dao::Recordset rs = g_dbMain.openRecordset(
      "SELECT ID, NAME, TEMPLATE1, PAGE, NOTES FROM FOLDERS WHERE ISFOLDER = FALSE ORDER BY ID");
  for (; !rs.eof(); rs.moveNext()) {
    out.append({rs.value("ID").toInt(), rs.value("NAME").toString(),
                rs.value("TEMPLATE1").toString(), rs.value("PAGE").toInt(),
                rs.value("NOTES").toString()});
  }
  return out;
}

WhenShown::WhenShown(const char* name, std::function<void(QWidget*)> action) {
  const QString wanted = QString::fromLatin1(name);
  connect(&timer_, &QTimer::timeout, this, [this, wanted, action] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == wanted && w->isVisible()) {
        // Stopped before the action runs, since an action that spins the event loop would
        // otherwise be started again by the next tick.
        timer_.stop();
        seen_ = true;
        action(w);
        return;
      }
    }
  });
  timer_.start(20);
}

}  // namespace capturetest
