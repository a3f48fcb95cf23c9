/*
 * Drives the real dialog with mouse and keyboard against scratch folders. Small shell scripts take
 * the place of the installers and of xdg-open, and each writes a record of how it was called. They
 * run detached, so the tests poll for that record instead of waiting for a process. The current
 * folder and PATH belong to the whole process, so each test that changes them puts them back.
 */
#include "setup/language_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <functional>

#include "setup/launcher.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

// Creates the folders on the way to the script and makes it executable, so it can be started by
// its path.
void writeScript(const QString& path, const QString& body) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(("#!/bin/sh\n" + body).toUtf8());
  f.close();
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Waits for a file a detached program writes; its content, or empty.
QByteArray awaitFile(const QString& path, int ms = 60000) {
  // The default of 60000 ms gives 3000 tries, 20 ms apart.
  for (int i = 0; i < ms / 20; ++i) {
    QFile f(path);
    if (f.exists() && f.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = f.readAll();
      // Only a text that ends in a newline is taken, so a half-written record is read again on the
      // next try. On a timeout the empty result fails the caller's comparison.
      if (bytes.endsWith('\n')) return bytes;
    }
    QThread::msleep(20);
  }
  return {};
}

// A medium in a scratch folder, made the current folder: two installers
// that record their name and their current folder.
struct Medium {
  // The order of these members matters: the record's path is built from the root, and the old
  // current folder is noted before the constructor's body changes it.
  QString root = testsupport::makeScratchDir("medium");
  QString record = root + "/started.txt";
  QString before = QDir::currentPath();
  Medium() {
    for (const char* name : {"English", "Dutch"})
      writeScript(root + "/" + name + "/Setup",
                  QStringLiteral("echo \"%1 $(pwd)\" > \"%2.tmp\"; mv \"%2.tmp\" \"%2\"\n")
                      .arg(name, record));
    // The dialog looks for English/Setup and Dutch/Setup below the current folder, so this is what
    // puts the medium in place.
    QDir::setCurrent(root);
  }
  ~Medium() { QDir::setCurrent(before); }
};

TEST(LanguageDialog, LooksAsItShould) {
  Setup::CLanguageDlg dialog;
  EXPECT_EQ(dialog.windowTitle(), "Welcom to Sortavo Setup");
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
  ASSERT_EQ(dialog.List()->count(), 2);
  EXPECT_EQ(dialog.List()->item(0)->text(), "English (United States)");
  EXPECT_EQ(dialog.List()->item(1)->text(), "Nederlands (Standaard)");
  // value(0) gives null for an empty selection, so a missing preselection fails the check instead
  // of crashing.
  EXPECT_EQ(dialog.List()->selectedItems().value(0), dialog.List()->item(0));
  EXPECT_EQ(dialog.CancelButton()->objectName(), "1003");
  EXPECT_EQ(dialog.CancelButton()->text(), "Cancel");
  // Dialog units: the OK button lies left of Cancel, both below the list.
  EXPECT_LT(dialog.OkButton()->x(), dialog.CancelButton()->x());
  EXPECT_GT(dialog.OkButton()->y(), dialog.List()->geometry().bottom());
  const QFont link = dialog.MovieLink()->font();
  EXPECT_EQ(link.family(), "Arial");
  EXPECT_EQ(link.pixelSize(), 14);
  EXPECT_EQ(link.weight(), QFont::Weight(500));
  EXPECT_TRUE(link.underline());
  // No text is cut.
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    EXPECT_GE(label->width(), label->sizeHint().width()) << qPrintable(label->text());
    EXPECT_LE(label->geometry().right(), dialog.width()) << qPrintable(label->text());
  }

  dialog.show();
  // Focus can only be checked once the window is really on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QApplication::processEvents();
  EXPECT_TRUE(dialog.OkButton()->hasFocus());
  dialog.close();  // as the window manager's close: refused
  EXPECT_TRUE(dialog.isVisible());
  // The close was refused, so the dialog has to be ended another way.
  dialog.reject();
}

TEST(LanguageDialog, StartsTheChosenInstallerFromTheCurrentFolderOrNothing) {
  struct Case {
    const char* what;
    std::function<void(Setup::CLanguageDlg&)> act;
    const char* started;  // null: nothing
    int result;           // -1: the dialog stays open
  };
  const Case cases[] = {
      {"OK on the preselected English",
       [](Setup::CLanguageDlg& d) { QTest::mouseClick(d.OkButton(), Qt::LeftButton); }, "English",
       QDialog::Accepted},
      {"Enter in the list",
       [](Setup::CLanguageDlg& d) {
         // The list lets Enter through to the dialog, which clicks its default button, OK.
         d.List()->setFocus();
         QTest::keyClick(d.List(), Qt::Key_Return);
       },
       "English", QDialog::Accepted},
      {"double click on Dutch",
       [](Setup::CLanguageDlg& d) {
         QListWidget* l = d.List();
         // The row's rectangle is in the viewport's coordinates, so the mouse events go to the
         // viewport and not to the list itself. The first click selects Dutch, the row OnOK() then
         // reads.
         const QPoint at = l->visualItemRect(l->item(1)).center();
         QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, at);
         QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, at);
         QTest::mouseRelease(l->viewport(), Qt::LeftButton, {}, at);
       },
       "Dutch", QDialog::Accepted},
      {"no selection",
       [](Setup::CLanguageDlg& d) {
         // Undoes the preselected English, so that OK has no row to start.
         d.List()->clearSelection();
         QTest::mouseClick(d.OkButton(), Qt::LeftButton);
       },
       nullptr, -1},
      {"Cancel",
       [](Setup::CLanguageDlg& d) { QTest::mouseClick(d.CancelButton(), Qt::LeftButton); }, nullptr,
       QDialog::Rejected},
      {"Escape", [](Setup::CLanguageDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }, nullptr,
       QDialog::Rejected},
  };
  for (const Case& c : cases) {
    // A new medium for each case, so no record is left over from the one before. It is declared
    // before the dialog and so outlives it.
    Medium medium;
    Setup::CLanguageDlg dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    c.act(dialog);
    if (c.result < 0) {
      EXPECT_TRUE(dialog.isVisible()) << c.what;
    } else {
      EXPECT_FALSE(dialog.isVisible()) << c.what;
      EXPECT_EQ(dialog.result(), c.result) << c.what;
    }
    if (c.started) {
      // Started from the current folder, which it keeps as its own.
      EXPECT_EQ(
          awaitFile(medium.record),
          QByteArray(c.started) + " " + QFile::encodeName(QDir(medium.root).canonicalPath()) + "\n")
          << c.what;
    } else {
      // That nothing happens cannot be waited for; the pause gives a wrongly started script time
      // to leave its record.
      QThread::msleep(200);
      EXPECT_FALSE(QFile::exists(medium.record)) << c.what;
    }
    // Ends the dialog of the "no selection" case, which is still open here.
    dialog.reject();
  }
}

TEST(LanguageDialog, AnInstallerThatWillNotStartIsNamedThenTheDialogEnds) {
  // The folder has no installers at all, so the preselected English cannot start.
  const QString empty = testsupport::makeScratchDir("nomedium");
  const QString before = QDir::currentPath();
  QDir::setCurrent(empty);
  Setup::CLanguageDlg dialog;
  dialog.show();
  // Has to exist before OnOK() is called, since that call blocks in the warning until something
  // answers it.
  testsupport::MessageBoxAnswerer answer;
  dialog.OnOK();
  QDir::setCurrent(before);
  ASSERT_EQ(answer.boxes().size(), 1);
  EXPECT_TRUE(answer.boxes()[0].text.contains(empty + "/English/Setup"))
      << qPrintable(answer.boxes()[0].text);
  EXPECT_EQ(answer.boxes()[0].icon, QMessageBox::Warning);
  EXPECT_FALSE(dialog.isVisible());
  // The failed start still ends in Accepted; only the box tells the user.
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(MovieLink, HoverColoursAndTheMovieOrItsBox) {
  const QString folder = testsupport::makeScratchDir("program");
  const QString bin = testsupport::makeScratchDir("bin");
  const QString record = folder + "/opened.txt";
  // Takes the desktop's opener's place and records its arguments, so no player is started.
  writeScript(bin + "/xdg-open",
              QStringLiteral("echo \"$@\" > \"%1.tmp\"; mv \"%1.tmp\" \"%1\"\n").arg(record));
  const QByteArray path = qgetenv("PATH");
  // Put in front, so this xdg-open is found before an installed one.
  qputenv("PATH", QFile::encodeName(bin) + ":" + path);

  Setup::CLanguageDlg dialog(nullptr, folder);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  Setup::CMovieLink* link = dialog.MovieLink();
  const QColor normal(0x58, 0x58, 0x58), hovering(0x0F, 0x00, 0x80);
  EXPECT_EQ(link->palette().color(QPalette::WindowText), normal);
  QTest::mouseMove(link, link->rect().center());
  EXPECT_TRUE(link->Hovering());
  EXPECT_EQ(link->palette().color(QPalette::WindowText), hovering);
  // This point lies outside the label. The link ends its hover on a move that falls outside its
  // own rectangle.
  QTest::mouseMove(link, link->rect().bottomRight() + QPoint(20, 20));
  EXPECT_FALSE(link->Hovering());
  EXPECT_EQ(link->palette().color(QPalette::WindowText), normal);

  {
    // No movie on the medium: the box, and the dialog stays.
    QTest::mouseMove(link, link->rect().center());
    testsupport::MessageBoxAnswerer answer;
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    ASSERT_EQ(answer.boxes().size(), 1);
    EXPECT_EQ(answer.boxes()[0].text, "File not found!");
    EXPECT_EQ(answer.boxes()[0].title,
              QFileInfo(QCoreApplication::applicationFilePath()).baseName());
    EXPECT_FALSE(link->Hovering());  // cleared before the movie is looked for
    EXPECT_TRUE(dialog.isVisible());
  }
  QDir().mkpath(folder + "/Extra");
  // Nothing plays this file; it only has to exist and be readable for the link to open it.
  QFile movie(folder + "/Extra/Sortavo.avi");
  ASSERT_TRUE(movie.open(QIODevice::WriteOnly));
  movie.write("RIFF");
  movie.close();
  QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
  EXPECT_EQ(awaitFile(record), QFile::encodeName(folder) + "/Extra/Sortavo.avi\n");
  EXPECT_TRUE(dialog.isVisible());
  // Put back only after the record was read, when the script has been found and has run.
  qputenv("PATH", path);
  dialog.reject();
}

TEST(Launcher, PathsAndReadableFiles) {
  EXPECT_EQ(Setup::InstallerPath(0), QDir::current().filePath("English/Setup"));
  EXPECT_EQ(Setup::InstallerPath(1), QDir::current().filePath("Dutch/Setup"));
  // -1 and 2 lie just outside the table of two languages. The empty path they give is what makes
  // OnOK() start nothing.
  EXPECT_TRUE(Setup::InstallerPath(-1).isEmpty());
  EXPECT_TRUE(Setup::InstallerPath(2).isEmpty());
  EXPECT_EQ(Setup::MoviePath("/media/cd"), "/media/cd/Extra/Sortavo.avi");
  EXPECT_FALSE(Setup::FileReadable(""));
  EXPECT_FALSE(Setup::FileReadable("/no/such/file"));
  EXPECT_TRUE(Setup::FileReadable(QCoreApplication::applicationFilePath()));
}

}  // namespace
