// The folder tree's pop-up, a click in the tree, a search and an import
// beside another program's hold of the archive (sqlite3 in a second
// process): a command whose folder could not be opened stops, tells the
// hold once in its own words and touches no folder; the list, the status
// bar, the tree's highlight, the viewer and the commands' states agree with
// what is shown.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "capture/frm_import.h"
#include "database/store_transaction.h"
#include "folders/dlg_new_folder.h"
#include "folders/frm_destination.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/database_in_use.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/window_task.h"
#include "platform/dao/database.h"
#include "platform/dao/test_lock_wait_bounds.h"
#include "platform/imaging/imaging_control.h"
#include "search/dlg_search.h"
#include "shell/bars/main_toolbars.h"
#include "shell/dispatch/action_ids.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/folder_popup.h"
#include "shell/frm_main.h"
#include "shell/menus/main_menus.h"
#include "shell/testing/window_on_archive.h"
#include "testsupport/child_test.h"
#include "testsupport/menu_entry.h"
#include "testsupport/mouse_buttons.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_environment.h"
#include "viewer/main_viewer.h"
#include "viewer/testing/viewer_archive.h"

namespace {

using testsupport::OtherProgramHold;

// What came up while an action ran: the boxes (answered Yes where they
// ask, else OK) and the other windows (handled by `dialog`, else closed).
class WhatCameUp : public QObject {
 public:
  explicit WhatCameUp(QWidget* mainWindow, std::function<bool(QWidget*)> dialog = {})
      : main_(mainWindow), dialog_(std::move(dialog)) {
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start(10);
  }
  // Called with each box while it is up, before it is answered.
  std::function<void(QMessageBox*)> onBox;
  QStringList boxes;      // texts of the boxes that told something
  QStringList questions;  // texts of the boxes that asked
  QStringList windows;    // class names of the other windows that came up

 private:
  void poll() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w == main_ || !w->isVisible() || handled_.contains(w)) continue;
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        handled_ << w;
        if (onBox) onBox(box);
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        (yes ? questions : boxes) << box->text();
        QAbstractButton* answer = yes ? yes : box->button(QMessageBox::Ok);
        if (answer)
          answer->click();
        else
          box->close();
        return;
      }
      if (w->windowType() != Qt::Dialog && w->windowType() != Qt::Window) continue;
      handled_ << w;
      windows << QString::fromLatin1(w->metaObject()->className());
      if (dialog_ && dialog_(w)) return;
      if (auto* chooser = qobject_cast<frmDestination*>(w))
        chooser->cmdCancel->click();
      else if (auto* d = qobject_cast<QDialog*>(w))
        d->reject();
      else
        w->close();
      return;
    }
    // A window shown again (a dialog kept between uses) counts again.
    for (qsizetype i = handled_.size() - 1; i >= 0; --i)
      if (!handled_[i] || !handled_[i]->isVisible()) handled_.removeAt(i);
  }

  QWidget* main_;
  std::function<bool(QWidget*)> dialog_;
  QList<QPointer<QWidget>> handled_;
  QTimer timer_;
};

class HeldPopup : public shelltest::WindowOnArchive {
 protected:
  void SetUp() override {
    shelltest::WindowOnArchive::SetUp();
    openArchive(QStringLiteral("T.dat"));
    sub = makeSub(1);
    docs = addRow(QStringLiteral("Docs"), 0, true);
    docsInner = addRow(QStringLiteral("Inner"), docs, true);
    docsLetter = addRow(QStringLiteral("Letter"), docs, false, QVariant(), 1);
    putPicture(sub, docsLetter, viewertest::encodePage(120, 80, 24));
    del2 = addRow(QStringLiteral("Del2"), 0, true);
    del2Inner = addRow(QStringLiteral("Below"), del2, true);
    del2Note = addRow(QStringLiteral("Note"), del2, false, QVariant(), 1);
    putPicture(sub, del2Note, viewertest::encodePage(100, 90, 24));
    openAtStart();
  }

  // Every folder with its parent and name, and every document with its
  // folder: what a command on a folder may change.
  QString archiveState() {
    QStringList rows;
    dao::Recordset rs = g_dbMain.openRecordset(
        QStringLiteral("SELECT ID, Name, Parent FROM Folders ORDER BY ID"));
    while (!rs.eof()) {
      rows << QStringLiteral("%1 %2 %3")
                  .arg(rs.value("ID").toString(), rs.value("Name").toString(),
                       rs.value("Parent").toString());
      rs.moveNext();
    }
    return rows.join(QLatin1Char('|'));
  }
  QStringList listed(folders::ListView* list) const {
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i) names << list->topLevelItem(i)->text(0);
    return names;
  }
  // The folder the tree highlights (its current, selected node).
  qint32 highlighted() const {
    QTreeWidget* tv = window->Folders().tvFolders;
    QTreeWidgetItem* node = tv->currentItem();
    if (!node || !node->isSelected() || tv->selectedItems().size() != 1) return -1;
    return folders::KeyOf(node).mid(2).toInt();
  }
  QString status() const { return window->StatusPanel(1)->text(); }
  // Whether the commands that act on the list's entries are offered: Move,
  // Export, Delete and Properties in the menu and on the toolbar.
  QStringList offered() const {
    QStringList on;
    for (const char* name : {"miMove", "miSave", "miDelete", "miEdit"})
      if (window->Menus().Item(QString::fromLatin1(name))->isEnabled()) on << name;
    for (const int id : {shell::kActionMove, shell::kActionDelete, shell::kActionProperties}) {
      shell::ToolbarButton* b = window->Toolbars().GetToolbarButton(std::int16_t(id), -1);
      if (b && b->Widget()->isEnabled()) on << QStringLiteral("button %1").arg(id);
    }
    return on;
  }

  void openFolder(qint32 id) {
    folders::MainFolders& f = window->Folders();
    click(f.tvFolders, folders::GetNode(f.tvFolders, id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.GetParent() == id && !g_bOccupied; }, 60000));
  }
  // A right press on the folder's node, `entry` chosen from the real menu.
  void popUpEntry(qint32 id, const QString& entry) {
    folders::MainFolders& f = window->Folders();
    QTreeWidgetItem* node = folders::GetNode(f.tvFolders, id);
    ASSERT_NE(node, nullptr);
    QTimer pick;
    QObject::connect(&pick, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      pick.stop();
      testsupport::ChooseMenuEntry(menu, window->Menus().Item(entry));
    });
    f.tvFolders->scrollToItem(node);
    pick.start(10);
    QTest::mousePress(f.tvFolders->viewport(), Qt::RightButton, {},
                      f.tvFolders->visualItemRect(node).center());
    testsupport::releaseMouseButtons();  // over the pop-up, gone by now
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pick.isActive(); }, 60000))
        << "the tree's pop-up did not open";
    ASSERT_TRUE(QTest::qWaitFor([] { return !g_bOccupied; }, 60000));
  }

  QString sub;
  qint32 docs = 0;
  qint32 docsInner = 0;
  qint32 docsLetter = 0;
  qint32 del2 = 0;
  qint32 del2Inner = 0;
  qint32 del2Note = 0;
};

// Each item of the folder's pop-up, chosen on a folder other than the one
// on show while another program holds the main database whole: the
// command stops with one box in its own words, no question and no dialog,
// nothing changes on any folder and the folder on show stays. Once the
// hold has ended the item acts on the folder right-clicked.
TEST_F(HeldPopup, AnItemWhoseFolderCouldNotBeOpenedStopsAndTellsItInItsOwnWords) {
  start();
  ASSERT_NO_FATAL_FAILURE(openFolder(docs));
  const daotest::ScopedLockWaitBounds bounds({.readMs = 150, .writeMs = 400});
  const QString before = archiveState();
  struct Item {
    const char* name;
    const char* words;
  };
  const Item items[] = {
      {"piOpenFolder", "An error occurred while loading the database."},
      {"piSearch", "An error occurred while searching."},
      {"piNewFolder", "An error occurred while creating the folder."},
      {"piMoveFolder", "An error occurred while moving the document(s)."},
      {"piDeleteFolder", "An error occurred while deleting data."},
      {"piFolderProperties", "An error occurred while changing the data."},
  };
  for (const Item& item : items) {
    SCOPED_TRACE(item.name);
    {
      OtherProgramHold other(main_);
      ASSERT_TRUE(other.held()) << other.output().toStdString();
      WhatCameUp up(window.get());
      ASSERT_NO_FATAL_FAILURE(popUpEntry(del2, QString::fromLatin1(item.name)));
      EXPECT_EQ(up.boxes, QStringList{QString::fromLatin1(item.words) + QLatin1Char(' ') +
                                      User::DatabaseInUseText()});
      EXPECT_TRUE(up.questions.isEmpty()) << up.questions.join(QLatin1Char('/')).toStdString();
      EXPECT_TRUE(up.windows.isEmpty()) << up.windows.join(QLatin1Char('/')).toStdString();
    }
    EXPECT_FALSE(User::WindowTaskRunning());
    EXPECT_EQ(archiveState(), before);
    EXPECT_EQ(window->Folders().GetParent(), docs);
    EXPECT_EQ(highlighted(), docs);
    EXPECT_EQ(listed(window->Folders().lvFolders), QStringList{"Letter"});
  }

  // The hold ended: New folder goes under the folder right-clicked, Delete
  // removes that folder and nothing else.
  {
    WhatCameUp up(window.get(), [](QWidget* w) {
      auto* dialog = qobject_cast<dlgNewFolder*>(w);
      if (!dialog) return false;
      dialog->ActiveCombo()->setEditText(QStringLiteral("Made"));
      QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
      return true;
    });
    ASSERT_NO_FATAL_FAILURE(popUpEntry(del2, QStringLiteral("piNewFolder")));
    EXPECT_EQ(up.windows, QStringList{"dlgNewFolder"});
    EXPECT_TRUE(up.boxes.isEmpty()) << up.boxes.join(QLatin1Char('/')).toStdString();
  }
  EXPECT_EQ(rowCount(QStringLiteral("SELECT ID FROM Folders WHERE Name = 'Made' AND Parent = ?1"),
                     {del2}),
            1);
  {
    WhatCameUp up(window.get());
    ASSERT_NO_FATAL_FAILURE(popUpEntry(del2, QStringLiteral("piDeleteFolder")));
    EXPECT_EQ(up.questions.size(), 1);
    EXPECT_TRUE(up.questions.value(0).contains(QStringLiteral("'Del2'")))
        << up.questions.value(0).toStdString();
  }
  EXPECT_EQ(rowCount(QStringLiteral("SELECT ID FROM Folders WHERE ID IN (?1, ?2, ?3)"),
                     {del2, del2Inner, del2Note}),
            0);
  EXPECT_EQ(rowCount(QStringLiteral("SELECT ID FROM Folders WHERE ID IN (?1, ?2, ?3)"),
                     {docs, docsInner, docsLetter}),
            3);
}

// Another program holding only the sub database the right-clicked folder's
// document lies in: the folder opens (its document says so in the viewer),
// and the item goes on with it.
TEST_F(HeldPopup, AnItemGoesOnWhereOnlyASubDatabaseIsHeld) {
  start();
  ASSERT_NO_FATAL_FAILURE(openFolder(docs));
  const daotest::ScopedLockWaitBounds bounds({.readMs = 150, .writeMs = 400});
  OtherProgramHold other(sub);
  ASSERT_TRUE(other.held()) << other.output().toStdString();
  WhatCameUp up(window.get());
  ASSERT_NO_FATAL_FAILURE(popUpEntry(del2, QStringLiteral("piFolderProperties")));
  EXPECT_EQ(up.windows, QStringList{"dlgNewFolder"});
  EXPECT_TRUE(up.boxes.isEmpty()) << up.boxes.join(QLatin1Char('/')).toStdString();
  EXPECT_EQ(window->Folders().GetParent(), del2);
}

// A click on another folder that the hold refused: one box, and the tree
// goes on highlighting the folder the list shows.
TEST_F(HeldPopup, ARefusedClickInTheTreeLeavesTheHighlightOnTheFolderShown) {
  start();
  ASSERT_NO_FATAL_FAILURE(openFolder(docs));
  const daotest::ScopedLockWaitBounds bounds({.readMs = 150, .writeMs = 400});
  const QString shownStatus = status();
  {
    OtherProgramHold other(main_);
    ASSERT_TRUE(other.held()) << other.output().toStdString();
    WhatCameUp up(window.get());
    folders::MainFolders& f = window->Folders();
    click(f.tvFolders, folders::GetNode(f.tvFolders, del2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return up.boxes.size() == 1; }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([] { return !User::WindowTaskRunning(); }, 60000));
  }
  EXPECT_EQ(window->Folders().GetParent(), docs);
  EXPECT_EQ(highlighted(), docs);
  EXPECT_EQ(listed(window->Folders().lvFolders), QStringList{"Letter"});
  EXPECT_EQ(status(), shownStatus);
}

// A search the hold refused: the results on show, their count in the
// status bar and the commands' states stay as they were.
TEST_F(HeldPopup, ARefusedSearchKeepsTheListItsCountAndTheCommands) {
  start();
  folders::MainFolders& f = window->Folders();
  const auto search = [&](const QString& text) {
    WhatCameUp up(window.get(), [&](QWidget* w) {
      auto* dialog = qobject_cast<dlgSearch*>(w);
      if (!dialog) return false;
      dialog->cmdSimpleSearch_Click();
      dialog->txtSimpleSearch->setText(text);
      QTest::mouseClick(dialog->OkButton[1], Qt::LeftButton);
      return true;
    });
    window->Menus().Item(QStringLiteral("miSearch"))->trigger();
    return up.boxes;
  };
  EXPECT_TRUE(search(QStringLiteral("e")).isEmpty());
  ASSERT_EQ(f.lvActiveRef, f.lvSearchResults);
  const QStringList hits = listed(f.lvSearchResults);
  ASSERT_GE(hits.size(), 3);
  f.lvSearchResults->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == f.lvSearchResults; }, 20000));
  window->SetState();
  const QString shownStatus = status();
  const QStringList commands = offered();
  ASSERT_FALSE(commands.isEmpty());

  const daotest::ScopedLockWaitBounds bounds({.readMs = 150, .writeMs = 400});
  {
    OtherProgramHold other(main_);
    ASSERT_TRUE(other.held()) << other.output().toStdString();
    const QStringList told = search(QStringLiteral("o"));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("An error occurred while searching.")))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].endsWith(User::DatabaseInUseText())) << told[0].toStdString();
  }
  EXPECT_EQ(f.lvActiveRef, f.lvSearchResults);
  EXPECT_EQ(listed(f.lvSearchResults), hits);
  EXPECT_EQ(status(), shownStatus);
  EXPECT_EQ(offered(), commands);
}

// Imports `file` into the folder on show through the toolbar's command: the
// file chosen in the open dialog, the properties form confirmed. `box` sees
// each box while it is up.
void importThroughTheWindow(frmMain& window, const QString& file,
                            const std::function<void(QMessageBox*)>& box) {
  WhatCameUp up(&window, [&](QWidget* w) {
    if (auto* fd = qobject_cast<QFileDialog*>(w)) {
      fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file);
      QMetaObject::invokeMethod(fd, "accept", Qt::QueuedConnection);
      return true;
    }
    if (auto* form = qobject_cast<frmImport*>(w)) {
      QTest::mousePress(form->cmdOk, Qt::LeftButton);
      testsupport::releaseMouseButtons();
      return true;
    }
    return false;
  });
  up.onBox = box;
  window.Dispatch().Action(shell::kActionImport);
}

// Another program deletes the folder an import files into: behind the box
// that says so the viewer shows nothing (the page was never filed), and
// once the list has moved to the folder above, the commands follow its
// emptiness.
TEST_F(HeldPopup, ARefusedImportLeavesNothingUnfiledOnShowAndTheCommandsFollowTheEmptyList) {
  start();
  const qint32 inbox = addRow(QStringLiteral("Inbox"), docsInner, true);
  const qint32 one = addRow(QStringLiteral("One"), inbox, false, QVariant(), 1);
  putPicture(sub, one, viewertest::encodePage(140, 100, 24));
  folders::MainFolders& f = window->Folders();
  f.FoldersLoad(inbox, 0, true, false);
  ASSERT_EQ(listed(f.lvFolders), QStringList{"One"});
  ASSERT_TRUE(window->Viewer().lMain->ImgHandle() != 0);

  const QString dir = testsupport::makeScratchDir("refused-import");
  QImage page(300, 150, QImage::Format_RGB32);
  page.fill(Qt::white);
  ASSERT_TRUE(page.save(dir + "/Receipt.png"));
  // Once the picture is in its sub database, before the document's rows
  // go in, another program deletes the folder.
  bool deleted = false;
  QString otherSaid;
  database::SetStoreStepHook([&](database::StoreStep step, const QString& path) {
    if (!otherSaid.isEmpty() || path == main_ || step != database::StoreStep::AfterCommit) return;
    const testsupport::ChildResult child = testsupport::runChildTest(
        QStringLiteral("AnotherProgram.DISABLED_DeletesTheFolder"), 60000,
        {QStringLiteral("HELD_POPUP_ARCHIVE=") + main_,
         QStringLiteral("HELD_POPUP_FOLDER=%1").arg(inbox)});
    deleted = child.passed();
    otherSaid = child.output;
  });
  QStringList told;
  bool unfiledShown = false;
  importThroughTheWindow(*window, dir + "/Receipt.png", [&](QMessageBox* box) {
    told << box->text();
    const viewer::MainViewer& v = window->Viewer();
    if (v.lMain->isVisible() && v.lMain->ImgHandle() != 0) unfiledShown = true;
  });
  database::SetStoreStepHook({});
  ASSERT_TRUE(deleted) << otherSaid.toStdString();
  EXPECT_EQ(told.size(), 1);
  EXPECT_FALSE(unfiledShown);
  ASSERT_EQ(f.GetParent(), docsInner);
  EXPECT_TRUE(listed(f.lvFolders).isEmpty());
  EXPECT_EQ(highlighted(), docsInner);
  EXPECT_EQ(window->Viewer().lMain->ImgHandle(), 0);
  // Nothing in the list to act on, with the list or the viewer active.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  for (QWidget* active : {static_cast<QWidget*>(f.lvFolders),
                          static_cast<QWidget*>(window->Viewer().picViewPort)}) {
    active->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->focusWidget() == active; }, 20000));
    window->SetState();
    EXPECT_EQ(offered(), QStringList{});
  }
}

// Another program, as the test above runs it: deletes the folder named in
// its environment with everything in it.
TEST(AnotherProgram, DISABLED_DeletesTheFolder) {
  const QString path = qEnvironmentVariable("HELD_POPUP_ARCHIVE");
  const int folder = qEnvironmentVariableIntValue("HELD_POPUP_FOLDER");
  ASSERT_FALSE(path.isEmpty());
  ASSERT_GT(folder, 0);
  dao::Database other = dao::Database::open(path, false, false, storetest::version5());
  EXPECT_GT(other.execute(QStringLiteral("DELETE FROM Folders WHERE Parent = ?1 OR ID = ?1"),
                          {folder}),
            0);
}

}  // namespace
