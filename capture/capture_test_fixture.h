#pragma once
// For the capture tests: a real archive with a folder "Inbox" as the
// current folder, the picture store, the scan dialog over its own imaging
// control (SANE's test backend) and the capture part, with the main
// window's hooks recording what they were asked.

#include <QApplication>
#include <QList>
#include <QTimer>
#include <functional>
#include <memory>

#include "capture/dlg_new_pic.h"
#include "capture/main_capture.h"
#include "database/main_store.h"
#include "database/test_archive.h"
#include "foundations/program_state/database_globals.h"
#include "platform/imaging/imaging_control.h"

namespace capturetest {

struct FolderLoad {
  qint32 folder;
  qint32 select;
};

class CaptureTest : public storetest::ArchiveTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  qint64 count(const QString& sql) { return rowCount(sql); }
  QVariant field(qint32 id, const QString& name);
  // Rows of Pictures holding data, in every sub database listed.
  qint64 storedPictures();
  // The document rows of the folder in ID order: name, Template1, page.
  struct Doc {
    qint32 id;
    QString name;
    QString template1;
    int page;
    QString notes;
  };
  QList<Doc> docs();

  imaging::ImagingControl lMain;
  std::unique_ptr<database::MainStore> store;
  std::unique_ptr<dlgNewPic> dialog;
  std::unique_ptr<capture::MainCapture> capture;
  qint32 folder = 0;
  QList<FolderLoad> loads;
  // The folders whose standing the window was asked after a refusal; the
  // answer is the archive's.
  QList<qint32> standsAsked;
  QList<QList<qint32>> recognised;
  QList<bool> occupiedCalls;
  bool ocr = false;
};

// Runs `action` on the first visible top-level widget named `name` as soon
// as it shows, while the caller's code runs; once.
class WhenShown : public QObject {
 public:
  WhenShown(const char* name, std::function<void(QWidget*)> action);
  bool seen() const { return seen_; }

 private:
  QTimer timer_;
  bool seen_ = false;
};

}  // namespace capturetest
