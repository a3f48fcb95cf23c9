#pragma once
// For the recognition tests: a real archive opened as the session's main
// database with one sub database, pages with a known text rendered and
// stored as the store keeps them, the picture store's part showing pages in
// a real lMain, the engine started on the program's language files, and a
// text editor (the desktop's default for plain text) that records what it
// was given.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <memory>

#include "capture/ocr_driver.h"
#include "capture/test_editor.h"
#include "database/main_store.h"
#include "database/test_archive.h"
#include "foundations/file_operations.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/registry.h"
#include "foundations/test_log.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_control.h"
#include "platform/ocr/ocr_wrapper.h"
#include "platform/ocr/text_pages.h"
#include "testsupport/restored_file.h"
#include "testsupport/test_environment.h"

namespace ocrtest {

inline QString ocrKey() { return QString::fromLatin1(Registry::kSettingsKey) + "\\Ocr"; }
inline void setOcr(const char* name, int value) {
  Registry::SetDWORD(HKEY_CURRENT_USER, ocrKey(), name, value);
}

// Clicks the progress window's cancel button at the first turn of the event
// loop that finds it shown.
class CancelClicker {
 public:
  CancelClicker() {
    timer_.setInterval(0);  // at every turn of the event loop
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() != QLatin1String("trovocr3Progress") || !w->isVisible()) continue;
        if (auto* cancel = w->findChild<QPushButton*>("cancel")) {
          QTest::mouseClick(cancel, Qt::LeftButton);
          clicked = true;
          timer_.stop();
        }
      }
    });
    timer_.start();
  }
  bool clicked = false;

 private:
  QTimer timer_;
};

class OcrRunTest : public storetest::ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    openArchive();
    sub = makeSub(1);
    lMain = std::make_unique<imaging::ImagingControl>();
    database::MainStoreNeighbours n;
    n.lMain = lMain.get();
    n.showErrors = [] { return false; };
    store = std::make_unique<database::MainStore>(n);
    trovocr3::SetWorkingDir(FileOperations::GetAppPath() + "/Ocr");
    ASSERT_NE(trovocr3::InitEngine(std::intptr_t(window.winId()), QString()), 0);
    setOcr("PrimLanguage", 2);  // English
  }
  void TearDown() override {
    store.reset();
    ArchiveTest::TearDown();
  }

  // The driver's hooks on this archive, store and lMain.
  void wire(capture::OcrDriverHooks& h) {
    h.database = [] { return &g_dbMain; };
    h.lMain = [this] { return static_cast<imaging::ImageHolder*>(lMain.get()); };
    h.loadPicture = [this](qint32 id) { return store->LoadPicture(id); };
    h.viewerDocumentId = [this] { return store->g_nViewerDocumentId; };
    h.setShowErrors = [this](bool on) { showErrors.push_back(on); };
  }

  // A document row holding a page with the text (a short page: 210 x 60 mm).
  qint32 addPage(const QString& name, const QString& text, const QVariant& template1 = QVariant(),
                 int page = 1, int bits = 8) {
    const qint32 id = addRow(name, 0, false, template1, 1);
    g_dbMain.execute("UPDATE FOLDERS SET PAGE = ?1, TEMPLATE2 = '0,<None>' WHERE ID = ?2",
                     {page, id});
    imaging::ImageHolder holder;
    const QImage image =
        textpages::render(text, 300, 210, 60)
            .convertToFormat(bits == 1 ? QImage::Format_Mono : QImage::Format_Grayscale8);
    holder.setImage(imaging::ImageBuffer::fromQImage(image));
    QByteArray bytes;
    holder.ImgSaveMemory(bytes, bits == 1 ? imaging::kFormatTiffG4Store : imaging::kFormatPngStore,
                         bits, -2);
    putPicture(sub, id, bytes);
    return id;
  }
  QVariant field(qint32 id, const char* name) {
    return g_dbMain.openRecordset(QString("SELECT %1 FROM FOLDERS WHERE ID = ?1").arg(name), {id})
        .value(name);
  }
  double share(const QString& truth, const QVariant& text) {
    const textpages::WordScore s = textpages::wordsCorrect(truth, text.toString());
    return s.total ? double(s.matched) / s.total : 0;
  }

  // Made first: the test starts without settings and leaves the program's
  // as they were.
  testsupport::RestoredFile settings{testsupport::programSettingsFile(),
                                     testsupport::RestoredFile::During::Absent};
  TestLog log;
  QWidget window;
  QString sub;
  std::unique_ptr<imaging::ImagingControl> lMain;
  std::unique_ptr<database::MainStore> store;
  std::vector<bool> showErrors;
};

}  // namespace ocrtest
