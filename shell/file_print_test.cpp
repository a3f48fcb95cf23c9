// The save half of the main window's common dialog control: the settings
// reach the dialog, a cancel raises the cancel error, a read-only file is
// refused and the dialog comes again.

#include "shell/file_print.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "database/file_db.h"
#include "testsupport/message_box_answerer.h"

namespace {

// Answers the file dialogs as they come up: each choice in turn accepted,
// an empty one rejected.
class SaveAnswer : public QObject {
 public:
  explicit SaveAnswer(QStringList choices) : choices_(std::move(choices)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || dialog == last_) return;
      last_ = dialog;
      ++shown;
      title = dialog->windowTitle();
      directory = dialog->directory().absolutePath();
      filters = dialog->nameFilters();
      suffix = dialog->defaultSuffix();
      const QString choice = choices_.isEmpty() ? QString() : choices_.takeFirst();
      if (choice.isEmpty()) {
        dialog->reject();
      } else {
        dialog->selectFile(choice);
        QMetaObject::invokeMethod(dialog, "accept");
      }
    });
    timer_.start(5);
  }
  int shown = 0;
  QString title, directory, suffix;
  QStringList filters;

 private:
  QStringList choices_;
  QPointer<QFileDialog> last_;
  QTimer timer_;
};

class FilePrintSave : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    owner.show();
    dialog.InitDir = dir.path();
    dialog.DialogTitle = "Enter filename...";
    dialog.DefaultExt = ".tif";
    dialog.Filter = "TIFF (*.tif)|*.tif";
    dialog.Flags = 2129924;
    dialog.CancelError = true;
  }
  QTemporaryDir dir;
  QWidget owner;
  shell::FilePrint dialog{&owner};
};

TEST_F(FilePrintSave, TheSettingsReachTheDialogAndTheChoiceComesBack) {
  SaveAnswer answer({dir.filePath("scan.tif")});
  EXPECT_TRUE(dialog.ShowSave());
  EXPECT_EQ(dialog.FileName, dir.filePath("scan.tif"));
  EXPECT_EQ(answer.title, "Enter filename...");
  EXPECT_EQ(answer.directory, dir.path());
  EXPECT_EQ(answer.filters, QStringList{"TIFF (*.tif)"});
  EXPECT_EQ(answer.suffix, "tif");
}

TEST_F(FilePrintSave, ACancelRaisesTheCancelErrorOnlyWhenAsked) {
  {
    SaveAnswer answer({QString()});
    try {
      dialog.ShowSave();
      ADD_FAILURE() << "no cancel error";
    } catch (const database::FileDialogCancel& e) {
      EXPECT_EQ(e.number(), 32755);
      EXPECT_STREQ(e.what(), "Cancel was selected.");
    }
  }
  dialog.CancelError = false;
  SaveAnswer answer({QString()});
  EXPECT_FALSE(dialog.ShowSave());
}

TEST_F(FilePrintSave, AReadOnlyFileIsRefusedAndTheDialogComesAgain) {
  const QString locked = dir.filePath("locked.tif");
  QFile file(locked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // The read-only attribute, as the file operations read it.
  ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  {
    testsupport::MessageBoxAnswerer boxes;
    SaveAnswer answer({locked, dir.filePath("free.tif")});
    EXPECT_TRUE(dialog.ShowSave());
    EXPECT_EQ(dialog.FileName, dir.filePath("free.tif"));
    EXPECT_EQ(answer.shown, 2);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(locked));
  }
  // Without the flag the file is taken.
  dialog.Flags = 0;
  SaveAnswer again({locked});
  EXPECT_TRUE(dialog.ShowSave());
  EXPECT_EQ(dialog.FileName, locked);
}

}  // namespace
