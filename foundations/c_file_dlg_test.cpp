/*
 * Runs CFileDlg against real Qt dialogs on scratch files, and checks its stored texts and name
 * filters without showing one. ShowOpen and ShowSave block until the dialog closes, so a test
 * first builds a DialogAnswer, whose timer then fires inside the dialog's own event loop, fills in
 * the name box and confirms or cancels. After the call returns, the test reads the result through
 * FileCount, FileName, FullName and FilterIndex. The fixture holds one CFileDlg per test, so a
 * second call in the same test starts from the folder and filter the first one left.
 */
#include "foundations/c_file_dlg.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

// Built by count, because a "\0\0" literal would be read as a C string and end at its first NUL,
// giving an empty text.
const QString kNul2(2, QChar(0));

// Answers the next file dialog like a user: `act` types into it, then the
// dialog is confirmed (or cancelled when `confirm` is false).
class DialogAnswer {
 public:
  // Build this before ShowOpen or ShowSave, which block: the timer only fires once the dialog runs
  // its event loop. The callback holds `this`, so the object must outlive the dialog it answers.
  explicit DialogAnswer(std::function<void(QFileDialog*)> act, bool confirm = true)
      : act_(std::move(act)), confirm_(confirm) {
    QTimer::singleShot(0, [this] { poll(); });
  }
  bool answered() const { return answered_; }
  QString shownDirectory;
  QString shownFilter;
  QString shownTitle;

 private:
  // Looks for a visible QFileDialog among the top-level widgets and tries again every 10 ms until
  // one is there. After answering it does not re-arm, so one object answers one dialog.
  void poll() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (!dialog || !dialog->isVisible()) continue;
      // Read before `act_` runs, since the action may itself change the folder or the filter.
      shownDirectory = dialog->directory().absolutePath();
      shownFilter = dialog->selectedNameFilter();
      shownTitle = dialog->windowTitle();
      act_(dialog);
      answered_ = true;
      // Called by name because QFileDialog makes accept() protected. The slot is virtual, so the
      // override in CFileDlg's own dialog class still runs.
      if (confirm_)
        QMetaObject::invokeMethod(dialog, "accept");
      else
        dialog->reject();
      return;
    }
    QTimer::singleShot(10, [this] { poll(); });
  }
  std::function<void(QFileDialog*)> act_;
  bool confirm_;
  bool answered_ = false;
};

// Sets the text without giving the box focus. The helper returns void because ASSERT_NE needs
// that; a failure leaves only this helper, not the calling test.
void type(QFileDialog* dialog, const QString& text) {
  auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(edit, nullptr);
  edit->setText(text);
}

// Typing as a user does: into the focused name box, which the dialog then
// leaves as typed while its list selects what it shows.
void typeFocused(QFileDialog* dialog, const QString& text) {
  auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(edit, nullptr);
  // The folder is read in the background; a user sees it listed first.
  auto* view = dialog->findChild<QAbstractItemView*>("listView");
  ASSERT_NE(view, nullptr);
  // Waited for by the clock: a pass of the event loop with nothing to do
  // returns at once, so counting passes waits for nothing on a busy machine.
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; }, 30000))
      << "the folder was never listed";
  // A widget has keyboard focus only in the active window, so without this the hasFocus check
  // below could fail.
  QApplication::setActiveWindow(dialog);
  edit->setFocus();
  ASSERT_TRUE(edit->hasFocus());
  edit->setText(text);
  QApplication::processEvents();
}

// Creates an empty file, or empties an existing one; QFile closes it on leaving the function.
void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

class FileDialog : public testing::Test {
 protected:
  void SetUp() override {
    // Canonical, so that comparing it with the paths the dialog returns does not depend on links
    // in the scratch path.
    dir_ = QDir(testsupport::makeScratchDir("filedlg")).canonicalPath();
    for (const char* name : {"a.pdf", "a1", "b", "c.tif", "Überweisung 2024.pdf"})
      touch(dir_ + "/" + name);
    dlg_.SetCaption("Import");
    dlg_.SetFilter("PDF files (*.pdf)|*.pdf|All files (*.*)|*");
    dlg_.SetInitialDir(dir_);
  }
  QString dir_;
  CFileDlg dlg_;
};

TEST_F(FileDialog, OpenOneFile) {
  QWidget owner;
  owner.show();
  owner.setEnabled(false);  // busy
  dlg_.SetParentForm(&owner);
  dlg_.SetFilterIndex(2);
  DialogAnswer answer([](QFileDialog* d) {
    EXPECT_TRUE(d->isEnabled());
    type(d, "Überweisung 2024.pdf");
  });
  ASSERT_TRUE(dlg_.ShowOpen());
  EXPECT_EQ(answer.shownDirectory, dir_);
  // The "(*.*)" in the description is dropped and the real pattern "*" put in its place.
  EXPECT_EQ(answer.shownFilter, "All files (*)");
  EXPECT_EQ(answer.shownTitle, "Import");
  EXPECT_EQ(dlg_.FilePath(), dir_);
  EXPECT_EQ(dlg_.FileCount(), 1);
  EXPECT_EQ(dlg_.FileName(1), "Überweisung 2024.pdf");
  EXPECT_EQ(dlg_.FullName(1), dir_ + "/Überweisung 2024.pdf");
  EXPECT_EQ(dlg_.FileName(0), "");
  EXPECT_EQ(dlg_.FullName(2), "");
  // Equal without the two NULs: after an open, the folder is copied from FilePath and not passed
  // through stored().
  EXPECT_EQ(dlg_.InitialDir(), dir_);
  EXPECT_EQ(dlg_.FilterIndex(), 2);
}

TEST_F(FileDialog, ShortNamesAreChosenToo) {
  dlg_.SetMultiSelect(true);
  DialogAnswer answer([](QFileDialog* d) {
    d->selectNameFilter("All files (*)");
    // Splitting at the quotes leaves the names at the odd positions: "", a1, " ", b, " ", c.tif,
    // "".
    type(d, "\"a1\" \"b\" \"c.tif\"");
  });
  ASSERT_TRUE(dlg_.ShowOpen());
  ASSERT_EQ(dlg_.FileCount(), 3);
  QStringList names;
  for (int i = 1; i <= dlg_.FileCount(); ++i) names << dlg_.FileName(i);
  names.sort();
  EXPECT_EQ(names, QStringList({"a1", "b", "c.tif"}));
  EXPECT_EQ(dlg_.FilterIndex(), 2);

  // One short name alone as well.
  dlg_.SetMultiSelect(false);
  DialogAnswer again([](QFileDialog* d) { type(d, "b"); });
  ASSERT_TRUE(dlg_.ShowOpen());
  EXPECT_EQ(dlg_.FileCount(), 1);
  EXPECT_EQ(dlg_.FullName(1), dir_ + "/b");
}

TEST_F(FileDialog, EveryTypedNameIsTakenWhateverTheFilterShows) {
  dlg_.SetMultiSelect(true);
  dlg_.SetFilterIndex(1);  // PDF files only: c.tif and b are not listed
  DialogAnswer answer([](QFileDialog* d) { typeFocused(d, "\"a.pdf\" \"c.tif\" \"b\""); });
  ASSERT_TRUE(dlg_.ShowOpen());
  QStringList names;
  for (int i = 1; i <= dlg_.FileCount(); ++i) names << dlg_.FileName(i);
  // Compared unsorted: the names come back in the order typed.
  EXPECT_EQ(names, QStringList({"a.pdf", "c.tif", "b"}));
  EXPECT_EQ(dlg_.FilterIndex(), 1);
}

TEST_F(FileDialog, AMissingNameAmongSeveralGetsTheDialogsMessage) {
  dlg_.SetMultiSelect(true);
  testsupport::MessageBoxAnswerer boxes;
  bool stayedOpen = false;
  DialogAnswer answer(
      [&](QFileDialog* d) {
        typeFocused(d, "\"a.pdf\" \"gone.pdf\"");
        // Confirmed here, inside the action, so the dialog can be seen to survive the refusal; the
        // `false` below then cancels it. The existing a.pdf is not taken either, because accept()
        // returns at the first missing name before it stores any.
        QMetaObject::invokeMethod(d, "accept");
        stayedOpen = d->isVisible();
      },
      false);
  EXPECT_FALSE(dlg_.ShowOpen());
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.boxes()[0].text.startsWith("gone.pdf\n")) << boxes.boxes()[0].text.toStdString();
  EXPECT_EQ(boxes.boxes()[0].title, "Import");
  EXPECT_EQ(dlg_.FileCount(), 0);
}

TEST_F(FileDialog, FiltersMatchWithoutRegardToCase) {
  touch(dir_ + "/IMG_0001.JPG");
  touch(dir_ + "/notes.txt");
  dlg_.SetFilter("JPEG (*.jpg)|*.jpg");
  QStringList listed;
  DialogAnswer answer(
      [&](QFileDialog* d) {
        auto* view = d->findChild<QAbstractItemView*>("listView");
        ASSERT_NE(view, nullptr);
        // The folder is read in the background: waited for by the clock.
        (void)QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; }, 30000);
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < view->model()->rowCount(root); ++r)
          listed << view->model()->index(r, 0, root).data().toString();
      },
      false);
  EXPECT_FALSE(dlg_.ShowOpen());
  // notes.txt and the fixture's files stay hidden, which shows the filter is at work and not
  // merely absent.
  EXPECT_EQ(listed, QStringList({"IMG_0001.JPG"}));
}

TEST_F(FileDialog, TypedNamesNeedNotExistAndLinksStayLinks) {
  ASSERT_TRUE(QFile::link(dir_ + "/a.pdf", dir_ + "/link.pdf"));
  dlg_.SetFilter("a||b");  // no usable filter: every file is offered
  DialogAnswer answer([](QFileDialog* d) { type(d, "link.pdf"); });
  ASSERT_TRUE(dlg_.ShowOpen());
  EXPECT_EQ(dlg_.FileName(1), "link.pdf");
  DialogAnswer typed([](QFileDialog* d) { type(d, "new name.pdf"); });
  ASSERT_TRUE(dlg_.ShowOpen());
  EXPECT_EQ(dlg_.FullName(1), dir_ + "/new name.pdf");
}

TEST_F(FileDialog, AFileInTheRootFolder) {
  dlg_.SetInitialDir("/");
  DialogAnswer answer([](QFileDialog* d) { type(d, "a.pdf"); });
  ASSERT_TRUE(dlg_.ShowOpen());
  EXPECT_EQ(answer.shownDirectory, "/");
  // The folder "/" loses its slash and becomes empty, so FullName builds "" + "/" + "a.pdf".
  EXPECT_EQ(dlg_.FilePath(), "");
  EXPECT_EQ(dlg_.FullName(1), "/a.pdf");
}

TEST_F(FileDialog, CancelKeepsThePreviousChoice) {
  dlg_.SetFilterIndex(0);  // 0 shows the first filter, as 1 does
  DialogAnswer first([](QFileDialog* d) { type(d, "a.pdf"); });
  ASSERT_TRUE(dlg_.ShowOpen());
  EXPECT_EQ(first.shownFilter, "PDF files (*.pdf)");
  // The shown filter has position 0 in the list and is stored 1-based, so the 0 set above reads
  // back as 1.
  EXPECT_EQ(dlg_.FilterIndex(), 1);
  DialogAnswer cancel([](QFileDialog* d) { type(d, "c.tif"); }, false);
  EXPECT_FALSE(dlg_.ShowOpen());
  EXPECT_TRUE(cancel.answered());
  // The names are cleared before the dialog opens, while FilePath changes only when a choice is
  // taken.
  EXPECT_EQ(dlg_.FileCount(), 0);
  EXPECT_EQ(dlg_.FilePath(), dir_);
  EXPECT_EQ(dlg_.FullName(1), "");
}

TEST_F(FileDialog, SaveNeitherAsksNorMovesTheStart) {
  dlg_.SetFilterIndex(1);
  dlg_.SetDefaultExt("pdf");
  const QString startDir = dlg_.InitialDir();
  DialogAnswer answer([this](QFileDialog* d) {
    // Moves the dialog elsewhere, so an InitialDir that followed the user would show up below;
    // only opening updates it.
    d->setDirectory(dir_ + "/..");
    type(d, dir_ + "/report");
  });
  ASSERT_TRUE(dlg_.ShowSave());
  EXPECT_EQ(dlg_.FullName(1), dir_ + "/report.pdf");
  EXPECT_EQ(dlg_.InitialDir(), startDir);
  EXPECT_EQ(dlg_.FilterIndex(), 1);
  // An existing file is taken without a question (no box would be answered).
  DialogAnswer existing([](QFileDialog* d) { type(d, "a.pdf"); });
  ASSERT_TRUE(dlg_.ShowSave());
  EXPECT_EQ(dlg_.FileName(1), "a.pdf");
}

TEST_F(FileDialog, NamesWithQuotesAndNewLinesAreTakenAsTheyAre) {
  // The last name starts with a quote but does not end with one, so its quotes are kept as part of
  // the name.
  const QString names[] = {"new\nline.pdf", "quote\"d.pdf", "\"both\" ends.pdf"};
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    touch(dir_ + "/" + name);
    DialogAnswer answer([this, name](QFileDialog* d) { d->selectFile(dir_ + "/" + name); });
    ASSERT_TRUE(dlg_.ShowOpen());
    EXPECT_EQ(dlg_.FileCount(), 1);
    EXPECT_EQ(dlg_.FullName(1), dir_ + "/" + name);
  }
  // Saving with a quote and no extension gets the default extension.
  dlg_.SetDefaultExt("pdf");
  DialogAnswer save([](QFileDialog* d) { type(d, "my \"report\""); });
  ASSERT_TRUE(dlg_.ShowSave());
  // The typed name has no dot and no such file exists, so ".pdf" is added.
  EXPECT_EQ(dlg_.FullName(1), dir_ + "/my \"report\".pdf");
}

TEST(FileDialogTexts, StoredWithTwoNuls) {
  CFileDlg d;
  d.SetCaption("Import");
  EXPECT_EQ(d.Caption(), "Import" + kNul2);
  // Already ends in two NULs, so none are added.
  d.SetCaption("Import" + kNul2);
  EXPECT_EQ(d.Caption(), "Import" + kNul2);
  // One character is under the minimum of two and is kept as absent, a null string; "/" as
  // InitialDir is the exception checked last.
  d.SetCaption("I");
  EXPECT_TRUE(d.Caption().isNull());
  d.SetCaption("");
  EXPECT_TRUE(d.Caption().isNull());
  d.SetDefaultExt("pdf");
  EXPECT_EQ(d.DefaultExt(), "pdf");
  d.SetDefaultExt("x");
  EXPECT_TRUE(d.DefaultExt().isNull());
  d.SetInitialDir("/tmp");
  EXPECT_EQ(d.InitialDir(), "/tmp" + kNul2);
  EXPECT_EQ(CFileDlg::Plain(d.InitialDir()), "/tmp");
  EXPECT_EQ(d.DefaultFileName(), kNul2);
  d.SetInitialDir("/");
  EXPECT_EQ(d.InitialDir(), "/" + kNul2);
}

// Pairs are read until an empty description or pattern: "a|*.a||b" keeps its first pair and stops
// at the empty third element, while "no pattern" has no second element and yields nothing.
TEST(FileDialogTexts, FiltersBecomeNameFilters) {
  struct Case {
    QString filter;
    QStringList expected;
  };
  const Case cases[] = {
      {"Databases (*.dat)|*.dat", {"Databases (*.dat)"}},
      {"Images|*.tif;*.jpg|All|*", {"Images (*.tif *.jpg)", "All (*)"}},
      {"|", {}},
      {"a||b", {}},
      {"a|*.a||b", {"a (*.a)"}},
      {"\"quoted\" (x)|*.q", {"\"quoted\" (*.q)"}},
      {"no pattern", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter.toStdString());
    CFileDlg d;
    d.SetFilter(c.filter);
    EXPECT_EQ(d.NameFilters(), c.expected);
  }
}

}  // namespace
