/*
 * Exercises the new-folder dialog through its public widgets and flags: filling its two name boxes
 * from the Words table, switching between them, keys, closing, help and the fixed look. Tests that
 * send keys show the dialog and wait for its window first, then judge the outcome by visibility,
 * by m_bOk or by the text left in the notes. The objects that capture log lines and message boxes
 * are built before the call they observe.
 */
#include "folders/dlg_new_folder.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "database/archive_templates.h"
#include "folders/folders_test_util.h"
#include "foundations/test_colour_log.h"
#include "foundations/test_desktop.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

using testsupport::MessageBoxAnswerer;

// Reads the entries by index, so a comparison with an expected list checks their order as well as
// their content.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items.append(box->itemText(i));
  return items;
}

TEST(NewFolderDialog, SetWordsFillsBothBoxesInTheDatabasesOrder) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  // The words go in unsorted, in mixed case and with an accent. Sorting by plain character codes
  // would give Alpha, beta, gamma, Éclair; the expected list has Éclair before gamma, so it proves
  // a language-aware order.
  for (const char* w : {"beta", "Alpha", "gamma", "Éclair"})
    db.execute("INSERT INTO Words (Word) VALUES (?1)", {QString::fromUtf8(w)});
  ColourLog log;
  dlgNewFolder dlg;
  dlg.SetWords(&db);
  const QStringList expected{"Alpha", "beta", QString::fromUtf8("Éclair"), "gamma"};
  EXPECT_EQ(Items(dlg.cmbName(0)), expected);
  EXPECT_EQ(Items(dlg.cmbName(1)), expected);
  EXPECT_EQ(dlg.Name(), "");  // the free-text box starts empty
  EXPECT_TRUE(log.has("Set search words.", LOG_INFO));

  // No database: nothing read, nothing logged.
  ColourLog quiet;
  dlgNewFolder fresh;
  fresh.SetWords(nullptr);
  // A default-constructed Database covers the second way of having none: the pointer is valid but
  // nothing was opened behind it.
  dao::Database closed;
  fresh.SetWords(&closed);
  EXPECT_EQ(fresh.cmbName(0)->count(), 0);
  EXPECT_EQ(fresh.cmbName(1)->count(), 0);
  EXPECT_TRUE(quiet.lines().isEmpty());
}

TEST(NewFolderDialog, SetWordsOnADatabaseWithoutWordsWarns) {
  // A picture store has no Words table.
  const QString path = testsupport::makeScratchDir("pics") + "/sub.dat";
  archive::writeTemplate(archive::Template::Pictures, path);
  dao::Database db = folderstest::OpenArchive(path);
  ColourLog log;
  // Has to exist before SetWords runs, because the warning comes up inside that call.
  MessageBoxAnswerer answerer;
  dlgNewFolder dlg;
  dlg.SetWords(&db);
  // ASSERT rather than EXPECT, since the lines below index boxes()[0] and must not run on an empty
  // list.
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(answerer.boxes()[0].text.contains("while reading the search"));
  EXPECT_TRUE(answerer.boxes()[0].text.contains("3078"));
  EXPECT_TRUE(log.has("Error setting search strings. Code: 3078", LOG_ERROR));
  EXPECT_EQ(dlg.cmbName(1)->count(), 0);
}

TEST(NewFolderDialog, UserModeShowsTheListBoxAndCarriesTheText) {
  dlgNewFolder dlg(nullptr, true);
  EXPECT_EQ(dlg.m_nActiveCombo, 1);
  // The dialog is never shown in this test, so isVisible() would be false for both boxes;
  // isHidden() tells which one was hidden explicitly.
  EXPECT_TRUE(dlg.cmbName(0)->isHidden());
  // Typed into box 1 while it is active. Name() must still return this text after the switch to
  // box 0, although box 0 cannot be edited.
  dlg.cmbName(1)->setEditText("Invoices");
  dlg.SetUserMode(false);
  EXPECT_EQ(dlg.m_nActiveCombo, 0);
  EXPECT_TRUE(dlg.cmbName(1)->isHidden());
  EXPECT_FALSE(dlg.cmbName(0)->isHidden());
  EXPECT_EQ(dlg.Name(), "Invoices");
  EXPECT_FALSE(dlg.cmbName(0)->isEditable());
}

// Names the widget that gets the key. The case table exists before any dialog does, so it cannot
// hold widget pointers.
enum class Target { Name, Notes, OkButton };

TEST(NewFolderDialog, KeysConfirmCancelAndEdit) {
  struct Case {
    const char* what;
    Target target;
    int key;
    Qt::KeyboardModifiers mods;
    // Read together with ok: true/true is confirmed, true/false is cancelled, and false/false
    // means the dialog is still open.
    bool hidden;
    bool ok;
  };
  const Case cases[] = {
      {"Enter in the name box confirms", Target::Name, Qt::Key_Return, Qt::NoModifier, true, true},
      {"keypad Enter too", Target::Name, Qt::Key_Enter, Qt::NoModifier, true, true},
      {"Enter in the notes is a new line", Target::Notes, Qt::Key_Return, Qt::NoModifier, false, false},
      {"Esc in the name box cancels", Target::Name, Qt::Key_Escape, Qt::NoModifier, true, false},
      {"Esc in the notes cancels", Target::Notes, Qt::Key_Escape, Qt::NoModifier, true, false},
      {"Esc on a button cancels", Target::OkButton, Qt::Key_Escape, Qt::NoModifier, true, false},
  };
  for (const Case& c : cases) {
    // A new dialog for each case, because a confirmed or cancelled one is already hidden and may
    // have m_bOk set.
    dlgNewFolder dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.txtNotes()->setPlainText("line");
    // setPlainText leaves the cursor at the start; without this move Return would give "\nline"
    // instead of the expected "line\n".
    dlg.txtNotes()->moveCursor(QTextCursor::End);
    // The casts give the branches one common pointer type. For the name box the key goes to the
    // line edit inside the combo box, where typed keys arrive.
    QWidget* target = c.target == Target::Name    ? static_cast<QWidget*>(dlg.cmbName(1)->lineEdit())
                      : c.target == Target::Notes ? static_cast<QWidget*>(dlg.txtNotes())
                                                  : dlg.OkButton();
    QTest::keyClick(target, Qt::Key(c.key), c.mods);
    EXPECT_EQ(dlg.isHidden(), c.hidden) << c.what;
    EXPECT_EQ(dlg.m_bOk, c.ok) << c.what;
    if (c.target == Target::Notes && c.key == Qt::Key_Return) {
      EXPECT_EQ(dlg.Notes(), "line\n") << c.what;
    }
  }
}

TEST(NewFolderDialog, CtrlAloneWithASelectsAllNotes) {
  dlgNewFolder dlg;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  dlg.txtNotes()->setPlainText("first\nsecond");
  // Ctrl+Shift+A comes first: after a plain Ctrl+A the selection would already exist and this
  // check could not tell who made it.
  QTest::keyClick(dlg.txtNotes(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(dlg.txtNotes()->textCursor().hasSelection());
  QTest::keyClick(dlg.txtNotes(), Qt::Key_A, Qt::ControlModifier);
  // QTextCursor::selectedText() returns a line break as the paragraph separator U+2029, not as
  // "\n".
  EXPECT_EQ(dlg.txtNotes()->textCursor().selectedText(), QString("first") + QChar(0x2029) + "second");
}

TEST(NewFolderDialog, CloseBoxCancelsAndOnlyHides) {
  // QPointer turns null when the dialog is destroyed, which lets the test tell hiding from
  // deletion.
  QPointer<dlgNewFolder> dlg = new dlgNewFolder;
  dlg->setAttribute(Qt::WA_DeleteOnClose, false);
  dlg->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
  // Preset to true, so that the false expected below can only come from closing; a new dialog
  // starts with false anyway.
  dlg->m_bOk = true;
  // close() returns false when the close event is ignored, yet the dialog must be hidden
  // afterwards.
  EXPECT_FALSE(dlg->close());
  QCoreApplication::processEvents();
  ASSERT_FALSE(dlg.isNull());
  EXPECT_TRUE(dlg->isHidden());
  EXPECT_FALSE(dlg->m_bOk);
  // QPointer does not own its object, so the test deletes the dialog itself.
  delete dlg.data();
}

TEST(NewFolderDialog, F1ShowsTheHelp) {
  // No program for the help's pages: the help reports it, which proves F1
  // reached it.
  TestDesktop desktop;
  MessageBoxAnswerer answerer;
  dlgNewFolder dlg;
  dlg.m_sHelpTopic = "folders.htm";
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  // The key goes to the notes box, a child, so this also shows that F1 works while the user is
  // typing there.
  QTest::keyClick(dlg.txtNotes(), Qt::Key_F1);
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].text, "Unable to display help!");
  EXPECT_TRUE(dlg.isVisible());
}

TEST(NewFolderDialog, FixedSizeFromItsDesign) {
  dlgNewFolder dlg;
  // Equal minimum and maximum sizes are what keeps a Qt window from being resized.
  EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
  EXPECT_EQ(dlg.windowTitle(), "New Folder");
  EXPECT_EQ(dlg.lblName()->text(), "Name:");
  EXPECT_EQ(dlg.lblNotes()->text(), "Notes:");
  EXPECT_EQ(dlg.CancelButton()->text(), "Cancel");
  EXPECT_FALSE(dlg.m_bOk);
}

}  // namespace
