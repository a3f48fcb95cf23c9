/*
 * Drives the properties dialog without exec(), so no modal loop runs: each case builds its own
 * dialog, feeds it and reads its boxes and flags back. The word cases read from real archives and
 * check the log or the warning box along with the boxes. The key and date case carries one shown
 * dialog through to its final close, so its steps build on each other.
 */
#include "editing/dlg_edit.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLocale>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "database/archive_templates.h"
#include "folders/folders_test_util.h"
#include "foundations/test_colour_log.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

using testsupport::MessageBoxAnswerer;

TEST(EditDialog, WordsInTheDatabasesOrder) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  for (const char* w : {"Zeta", "Alpha", "M\u00FCller"})
    db.execute("INSERT INTO Words (Word) VALUES (?1)", {QString::fromUtf8(w)});
  ColourLog log;
  dlgEdit dlg;
  dlg.SetWords(&db);
  EXPECT_TRUE(log.has("Set search words.", LOG_INFO));
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(dlg.txtWord(i)->count(), 3);
    // Zeta went in first, so insertion order would fail here.
    EXPECT_EQ(dlg.txtWord(i)->itemText(0), "Alpha");
    EXPECT_EQ(dlg.txtWord(i)->currentText(), "");  // no word chosen for the user
  }
  EXPECT_EQ(dlg.cmbName(0)->count(), 3);
  EXPECT_EQ(dlg.cmbName(1)->count(), 3);

  // No database: nothing read, nothing logged.
  ColourLog quiet;
  // A new dialog, because the first one already holds three words and could not show a count of 0.
  dlgEdit fresh;
  fresh.SetWords(nullptr);
  EXPECT_EQ(fresh.txtWord(0)->count(), 0);
  EXPECT_TRUE(quiet.lines().isEmpty());
}

TEST(EditDialog, SetWordsOnADatabaseWithoutWordsWarns) {
  const QString path = testsupport::makeScratchDir("pics") + "/sub.dat";
  archive::writeTemplate(archive::Template::Pictures, path);
  dao::Database db = folderstest::OpenArchive(path);
  ColourLog log;
  // In place before SetWords, because the warning comes up inside that call.
  MessageBoxAnswerer answerer;
  dlgEdit dlg;
  dlg.SetWords(&db);
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(answerer.boxes()[0].text.contains("3078"));
  EXPECT_TRUE(log.has("Error setting search strings. Code: 3078", LOG_ERROR));
}

TEST(EditDialog, KeysAndDates) {
  dlgEdit dlg;
  dlg.show();
  // Ctrl alone with A selects the notes; with Shift it does not.
  dlg.txtNotes()->setPlainText("one\ntwo");
  // The Shift case goes first, while nothing is selected yet; after a plain Ctrl+A the selection
  // would still stand.
  QTest::keyClick(dlg.txtNotes(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(dlg.txtNotes()->textCursor().hasSelection());
  QTest::keyClick(dlg.txtNotes(), Qt::Key_A, Qt::ControlModifier);
  // Three letters each for "one" and "two", plus the line break as one character: 7.
  EXPECT_EQ(dlg.txtNotes()->textCursor().selectedText().size(), 7);

  // Enter on the date or a button is swallowed: no default button answers.
  QTest::keyClick(dlg.txtDate(), Qt::Key_Return);
  QTest::keyClick(dlg.OkButton(), Qt::Key_Return);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_FALSE(dlg.Ok);

  // The picker keeps old years whole instead of clamping them.
  for (const QDate& d : {QDate(1925, 3, 17), QDate(500, 1, 1), QDate(1, 1, 1), QDate(9999, 12, 31)}) {
    // The years 1 and 9999 are the ends of the range; 500 lies before 1752, where a QDateEdit
    // begins by default.
    dlg.SetDate(d);
    EXPECT_EQ(dlg.Date(), d);
  }
  EXPECT_TRUE(dlg.txtDate()->displayFormat().contains("yyyy"));

  // A date typed as the box shows it is taken.
  dlg.SetDate(QDate(2004, 3, 15));
  dlg.txtDate()->setFocus();
  dlg.txtDate()->setCurrentSectionIndex(0);
  dlg.txtDate()->setSelectedSection(dlg.txtDate()->currentSection());
  // March has 31 days like December, so a day-first format can take the 31 before the month is
  // typed.
  QTest::keyClicks(dlg.txtDate(), QLocale().toString(QDate(1999, 12, 31), dlg.txtDate()->displayFormat()));
  EXPECT_EQ(dlg.Date(), QDate(1999, 12, 31)) << dlg.txtDate()->text().toStdString();

  // The close box cancels and only hides.
  dlg.close();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_FALSE(dlg.Ok);
}

TEST(EditDialog, UserModeCarriesTheName) {
  dlgEdit dlg(nullptr, true);
  EXPECT_EQ(dlg.m_nActiveCombo, 1);
  dlg.cmbName(0)->addItem("Invoices");
  dlg.cmbName(1)->setEditText("Invoices");
  dlg.SetUserMode(false);
  EXPECT_EQ(dlg.m_nActiveCombo, 0);
  // isHidden(), not isVisible(): the dialog is never shown here, so isVisible() would be false for
  // both boxes.
  EXPECT_TRUE(dlg.cmbName(1)->isHidden());
  EXPECT_EQ(dlg.Name(), "Invoices");
}

}  // namespace
