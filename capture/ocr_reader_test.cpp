// The reader's recognition form: loaded, never showing the engine, and the
// engine library never loaded into the process; a page's stored text shown
// whatever its recognition state, and the stored state never written.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QVariant>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

#include "capture/frm_ocr.h"
#include "capture/ocr_documents.h"
#include "capture/ocr_engine_start.h"
#include "capture/ocr_template_state.h"
#include "capture/test_editor.h"
#include "database/test_archive.h"
#include "folders/list_view.h"
#include "folders/view_keys.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/reader_edition.h"
#include "foundations/test_log.h"
#include "platform/dao/recordset.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

static_assert(ReaderEdition);

bool engineLoaded() {
  QFile maps("/proc/self/maps");
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libtrovocr3");
}

TEST(ReaderOcr, NoEngineIsEverLoaded) {
  TestLog log;
  g_bOcrAvailable = true;
  frmOcr form;
  bool barcode = false;
  int captions = 0;
  EXPECT_TRUE(form.InitialiseOcrEngine(
      0, [&](bool on) { barcode = on; }, [&] { ++captions; }));
  EXPECT_FALSE(g_bOcrInitialised);
  EXPECT_FALSE(g_bOcrAvailable);
  EXPECT_EQ(captions, 0);
  EXPECT_FALSE(log.text().contains("OCR: "));

  // The properties dialog has the template list filled; "<Predefined>" stays.
  form.SetState(false, false, false, 0, false);
  EXPECT_EQ(form.cmbTemplates->itemText(0), "<None>");
  EXPECT_EQ(form.cmbTemplates->itemText(1), "<Predefined>");

  // The recognition command does nothing at all.
  folders::ListView list;
  folders::ListRow* item = folders::AddKeyedItem(&list, nullptr, "PK5", "x");
  folders::SetTag(item, 0, 5);
  item->setSelected(true);
  int busy = 0;
  capture::OcrCommands commands;
  commands.hooks.ocr = &form;
  commands.hooks.activeList = [&] { return &list; };
  commands.hooks.setOccupied = [&](bool, bool) { ++busy; };
  commands.OcrCommand();
  EXPECT_EQ(busy, 0);
  EXPECT_FALSE(engineLoaded());
}

class ReaderOcrArchive : public storetest::ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    openArchive();
  }
  QByteArray archiveBytes() const {
    QFile f(main_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QVariant template2(qint32 id) {
    return g_dbMain.openRecordset("SELECT TEMPLATE2 FROM FOLDERS WHERE ID = ?1", {id})
        .value("TEMPLATE2");
  }
};

// The stored text goes to a new file in the text editor, whatever the
// recognition state says and with no engine: Null as an empty text, never
// the main program's "not yet recognised" boxes.
TEST_F(ReaderOcrArchive, DisplayContentAlwaysShowsTheStoredText) {
  g_bOcrInitialised = false;
  g_bOcrAvailable = false;
  QString big;
  big.reserve(3 * 1024 * 1024);
  while (big.size() < 3 * 1024 * 1024) big += QStringLiteral("Rechnung über 12 € – line\n");
  const struct {
    const char* name;
    QVariant content;
    const char* template2;
    QByteArray shown;
  } cases[] = {
      {"null, never recognised", QVariant(), "0,<None>", "\r\n"},
      {"null, recognised", QVariant(), "1,<None>", "\r\n"},
      {"empty", QString(""), "1,<None>", "\r\n"},
      {"no state", QString("plain words"), nullptr, "plain words\r\n"},
      {"megabytes", big, "2,<None>", big.toUtf8() + "\r\n"},
  };
  QStringList files;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qint32 id = addRow(c.name, 0, false, QVariant(), 1);
    g_dbMain.execute("UPDATE FOLDERS SET CONTENT = ?1, TEMPLATE2 = ?2 WHERE ID = ?3",
                     {c.content, c.template2 ? QVariant(QString(c.template2)) : QVariant(), id});
    folders::ListView list;
    folders::ListRow* item = folders::AddKeyedItem(&list, nullptr, "PK" + QString::number(id), "x");
    folders::SetTag(item, 0, id);
    item->setSelected(true);
    capture::OcrCommands commands;
    commands.hooks.database = [] { return &g_dbMain; };
    commands.hooks.activeList = [&] { return &list; };
    ocrtest::TestEditor editor;
    testsupport::MessageBoxAnswerer answerer;
    commands.DisplayContent();
    EXPECT_TRUE(answerer.boxes().isEmpty());
    const QStringList args = editor.arguments();
    ASSERT_EQ(args.size(), 1);
    EXPECT_FALSE(files.contains(args[0]));  // a new file every time
    files << args[0];
    QFile shown(args[0]);
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
    EXPECT_TRUE(shown.readAll() == c.shown);
  }
  // Busy: nothing at all.
  g_bOccupied = true;
  {
    capture::OcrCommands commands;
    commands.hooks.database = [] { return &g_dbMain; };
    testsupport::MessageBoxAnswerer answerer;
    commands.DisplayContent();
    EXPECT_TRUE(answerer.boxes().isEmpty());
  }
  g_bOccupied = false;
  EXPECT_FALSE(engineLoaded());
}

// The stored recognition state and template are read, never written: the
// archive keeps every byte, and the caller still learns the stored state.
TEST_F(ReaderOcrArchive, StoredRecognitionStateIsNeverWritten) {
  const qint32 id = addRow("page", 0, false, QVariant(), 1);
  g_dbMain.execute("UPDATE FOLDERS SET TEMPLATE2 = '1,Invoices' WHERE ID = ?1", {id});
  const QByteArray before = archiveBytes();
  ASSERT_FALSE(before.isEmpty());
  const struct {
    const char* name;
    int state;
    int handedBack;
  } cases[] = {{"Letters", 0, 0}, {"", capture::kKeepOcrState, 1}, {"<None>", 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QString name = c.name;
    int state = c.state;
    capture::TPGWriteTemplate(g_dbMain, id, name, state, false);
    EXPECT_EQ(state, c.handedBack);
    EXPECT_EQ(template2(id).toString(), "1,Invoices");
  }
  EXPECT_TRUE(archiveBytes() == before);
}

// A missing template folder gives the two fixed entries and stays missing.
TEST(ReaderOcr, MissingTemplateFolderIsNotMade) {
  const QString folder = testsupport::makeScratchDir("readertemplates") + "/Templates";
  const capture::TemplateList list = capture::buildTemplateList(folder, 0, 0, QString());
  EXPECT_EQ(list.entries, (QStringList{"<None>", "<Predefined>"}));
  EXPECT_EQ(list.selected, 0);
  EXPECT_FALSE(QFileInfo::exists(folder));
}

}  // namespace
