// The recognition commands wired to the real viewer and folder parts: the
// current page of a multipage strip is recognised from the page the viewer
// shows.

#include "capture/ocr_main_wiring.h"

#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "capture/frm_ocr.h"
#include "capture/ocr_documents.h"
#include "capture/ocr_engine_start.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/file_operations.h"
#include "foundations/registry.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/image_codec.h"
#include "platform/ocr/ocr_wrapper.h"
#include "platform/ocr/text_pages.h"
#include "foundations/program_state/occupied.h"
#include "testsupport/restored_file.h"
#include "testsupport/test_environment.h"
#include "viewer/testing/viewer_fixture.h"

namespace {

// Draws the text, reduces the picture to 8-bit grey and lets an ImageHolder encode it in memory.
// The wording of a page is therefore known exactly, and the test can compare the recognised text
// with it word by word.
QByteArray textPage(const QString& text) {
  imaging::ImageHolder holder;
  holder.setImage(imaging::ImageBuffer::fromQImage(
      textpages::render(text, 300, 210, 60).convertToFormat(QImage::Format_Grayscale8)));
  QByteArray bytes;
  holder.ImgSaveMemory(bytes, imaging::kFormatPngStore, 8, -2);
  return bytes;
}

class OcrWiring : public viewertest::ViewerFixture {
 protected:
  // The test starts without settings and leaves the program's as they were.
  testsupport::RestoredFile settings_{testsupport::programSettingsFile(),
                                      testsupport::RestoredFile::During::Absent};
};

TEST_F(OcrWiring, StripPageIsRecognisedFromTheViewer) {
  trovocr3::SetWorkingDir(FileOperations::GetAppPath() + "/Ocr");
  ASSERT_NE(trovocr3::InitEngine(std::intptr_t(window->winId()), QString()), 0);
  g_bOcrAvailable = true;
  // The fixture starts without a settings file, so the language and the AutoOpenDoc choice are
  // written here before the run instead of coming from the machine's own settings.
  Registry::SetDWORD(HKEY_CURRENT_USER, QString(Registry::kSettingsKey) + "\\Ocr", "PrimLanguage",
                     2);
  Registry::SetDWORD(HKEY_CURRENT_USER, QString(Registry::kSettingsKey) + "\\Ocr", "AutoOpenDoc",
                     0);
  const QString third = "Payment is due within thirty days of this invoice.";
  // The ids come back in page order: ids[0] keys the list row below, and ids[2] is the row that
  // must receive the text of the third page.
  const std::vector<qint32> ids =
      archive->addMultipage({textPage("First page of the order."),
                             textPage("Second page of the order."), textPage(third)},
                            false);

  auto* client = new QWidget(window.get());
  client->setGeometry(0, 410, 600, 80);
  folders::MainFolders parts(client);
  // The row below has to go into the active list, so the folder list stands in when none is active
  // yet.
  if (parts.lvActiveRef == nullptr) parts.lvActiveRef = parts.lvFolders;
  folders::ListRow* item =
      folders::AddKeyedItem(parts.lvActiveRef, nullptr, "MK" + QString::number(ids[0]), "Order");
  folders::SetTag(item, 0, ids[0]);
  item->setSelected(true);

  // The selected row carries the id of the first page while the viewer is moved to page 3. Only a
  // run that asks the viewer for its current page can then reach ids[2].
  show("MK", ids[0]);
  ASSERT_TRUE(viewer->m_bMultiPageView);
  viewer->JumpToPage(3);
  ASSERT_EQ(viewer->CurrentPageIndex, 3);

  frmOcr form(window.get());
  capture::OcrCommands commands;
  capture::OcrMainParts main;
  main.mainWindow = window.get();
  main.viewer = viewer.get();
  main.folders = &parts;
  capture::WireOcr(form, commands, main);
  // Assigned after WireOcr, so that whatever the wiring put into these hooks, the driver and the
  // commands both end up on the test's archive.
  form.driver.hooks.database = [this] { return &archive->main(); };
  commands.hooks.database = [this] { return &archive->main(); };

  bool busyWhileAsked = false;
  bool enabledWhileAsked = false;
  // The command below returns only when the run is over, so the form has to be answered from
  // within its event loop. The timer looks every 10 ms, does nothing until the form is visible,
  // and stops itself before the click so that OK is pressed once.
  QTimer press;
  press.setInterval(10);
  QObject::connect(&press, &QTimer::timeout, [&] {
    if (!form.isVisible()) return;
    press.stop();
    // Usable while the main window is busy.
    busyWhileAsked = g_bOccupied;
    enabledWhileAsked = form.isEnabled() && form.cbOk->isEnabled();
    QTest::mouseClick(form.cbOk, Qt::LeftButton);
  });
  press.start();
  commands.piApplyOcr_Click();

  auto content = [&](qint32 id) {
    return archive->main()
        .openRecordset("SELECT CONTENT FROM FOLDERS WHERE ID = ?1", {id})
        .value("CONTENT");
  };
  const textpages::WordScore score = textpages::wordsCorrect(third, content(ids[2]).toString());
  EXPECT_EQ(score.matched, score.total);
  // Null in the first two pages shows that the run took neither the whole strip nor the page of
  // the selected row.
  EXPECT_TRUE(content(ids[0]).isNull());
  EXPECT_TRUE(content(ids[1]).isNull());
  EXPECT_TRUE(busyWhileAsked);
  EXPECT_TRUE(enabledWhileAsked);
  // The busy flag seen while the form was open must be released again by the time the command
  // returns.
  EXPECT_FALSE(g_bOccupied);
  // This flag is a global and outlives the fixture, so it is put back for the tests that follow in
  // the same process.
  g_bOcrAvailable = false;
}

}  // namespace
