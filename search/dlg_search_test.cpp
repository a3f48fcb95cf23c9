// The search dialog on real widgets: captions, word lists, keys and buttons,
// the two faces, the user's edits, the date range, the searching window.
#include "search/dlg_search.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include "folders/list_view.h"

#include "folders/folders_test_util.h"
#include "foundations/custom_date.h"
#include "foundations/lanuage.h"
#include "foundations/private_temp.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/test_colour_log.h"
#include "foundations/test_log.h"
#include "search/dlg_search_msg.h"
#include "search/search_hooks.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

TEST(dlgSearch, CaptionsOfTheOpenDatabaseAndTheirRefresh) {
  const QString dir = testsupport::makeScratchDir("search");
  g_sOpenDatabase = dir + "/archive.dat";
  QFile f(dir + "/archive.ifw");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write((User::ScrambleText("Client\r\nA\r\nB\r\nC\r\nD\r\nE\r\nPost\r\nMemo", User::kLabelsKey) +
           "\r\n")
              .toLatin1());
  f.close();

  dlgSearch dialog;
  EXPECT_EQ(dialog.lblName->text(), "Client");
  EXPECT_EQ(dialog.lblPostal->text(), "Post");
  EXPECT_EQ(dialog.lblNotes->text(), "Memo");
  EXPECT_EQ(dialog.lblWord[0]->text(), "Word:");
  EXPECT_EQ(dialog.windowTitle(), "Search");
  EXPECT_EQ(dialog.lblTo->text(), "Until");

  ASSERT_TRUE(User::SaveSearchDescriptions({"Klant", "1", "2", "3", "4", "5", "Postcode", "Notities"}));
  EXPECT_EQ(dialog.lblName->text(), "Klant");
  EXPECT_EQ(dialog.lblNotes->text(), "Notities");
  EXPECT_EQ(dialog.lblWord[0]->text(), "Word:");

  g_sOpenDatabase.clear();
  bool defaults = false;
  dialog.SetSearchDescription(defaults);  // no database: the standard captions
  EXPECT_EQ(dialog.lblName->text(), "Name:");
  EXPECT_EQ(dialog.lblPostal->text(), "Zip code:");
}

// The word lists follow the open database's words and the texts the user
// typed stay; without a database nothing changes; a failed read is logged
// and shown with its number.
TEST(dlgSearch, SetWordsFillsEveryListKeepsTheTextsOrReportsTheFailure) {
  dlgSearch dialog;
  int reads = 0;
  dlgSearch::WordSource words = [&](std::int32_t&, QString&) {
    ++reads;
    return QStringList{"Zwolle", "Amsterdam"};
  };
  g_sOpenDatabase.clear();
  dialog.SetWords(words);
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(dialog.txtName->count(), 0);

  g_sOpenDatabase = "/data/archive.dat";
  dialog.txtWord[1]->setEditText("tax");
  dialog.SetWords(words);
  dialog.SetWords(words);  // refilled, not appended
  for (QComboBox* box : dialog.txtWord) {
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "Amsterdam");  // the word boxes sort themselves
  }
  EXPECT_EQ(dialog.txtName->itemText(0), "Zwolle");
  // An empty name box does not take the first word: it would be searched for.
  EXPECT_EQ(dialog.txtName->currentText(), "");
  EXPECT_EQ(dialog.txtWord[1]->currentText(), "tax");
  EXPECT_EQ(dialog.txtWord[0]->currentText(), "");

  TestLog log;
  testsupport::MessageBoxAnswerer answer;
  dialog.SetWords([](std::int32_t& number, QString& description) {
    number = 3078;
    description = "no such table: WORDS";
    return QStringList();
  });
  EXPECT_TRUE(log.text().contains("Error setting search strings. no such table: WORDS Code: 3078"));
  ASSERT_EQ(answer.boxes().size(), 1);
  EXPECT_TRUE(answer.boxes()[0].text.startsWith(Lanuage::GetText(536, "")));
  EXPECT_TRUE(answer.boxes()[0].text.contains("3078"));
  EXPECT_EQ(dialog.txtWord[0]->count(), 2);  // the lists keep what they had
  g_sOpenDatabase.clear();
}

// Escape cancels, Enter in the name box searches even when it is empty, the
// simple face's Enter presses its Search button; while a search runs,
// Cancel, Escape and the close box do nothing.
TEST(dlgSearch, KeysAndButtonsSetTheSearchMode) {
  dlgSearch dialog;
  EXPECT_EQ(dialog.m_nSearchMode, 2);  // opens in the simple face
  struct Case {
    int face;  // 1 advanced, 2 simple
    QWidget* (*target)(dlgSearch&);
    Qt::Key key;
    int mode;
  } cases[] = {
      {1, [](dlgSearch& d) -> QWidget* { return d.txtName->lineEdit(); }, Qt::Key_Return, 1},
      {1, [](dlgSearch& d) -> QWidget* { return d.txtName->lineEdit(); }, Qt::Key_Enter, 1},
      {1, [](dlgSearch& d) -> QWidget* { return d.txtPostal; }, Qt::Key_Escape, 0},
      {1, [](dlgSearch& d) -> QWidget* { return d.txtName->lineEdit(); }, Qt::Key_Escape, 0},
      {2, [](dlgSearch& d) -> QWidget* { return d.txtSimpleSearch; }, Qt::Key_Return, 2},
      {2, [](dlgSearch& d) -> QWidget* { return d.cmdAdvSearch; }, Qt::Key_Return, 2},
      {2, [](dlgSearch& d) -> QWidget* { return d.txtSimpleSearch; }, Qt::Key_Escape, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.key));
    if (c.face == 1) dialog.cmdAdvSearch_Click(); else dialog.cmdSimpleSearch_Click();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.m_nSearchMode = -1;
    QWidget* target = c.target(dialog);
    target->setFocus();
    QTest::keyClick(target, c.key);
    EXPECT_EQ(dialog.m_nSearchMode, c.mode);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.txtName->count(), 0);  // Enter adds nothing to the list
  }

  dialog.cmdAdvSearch_Click();
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  dialog.m_bIsSearching = true;
  dialog.m_nSearchMode = 1;
  QTest::keyClick(dialog.txtPostal, Qt::Key_Escape);
  dialog.CancelButton[0]->click();
  dialog.close();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.m_nSearchMode, 1);
  dialog.m_bIsSearching = false;
  dialog.close();  // the close box acts as Cancel and only hides
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.m_nSearchMode, 0);
}

TEST(dlgSearch, FacesKeepTheCentreOfAVisibleDialog) {
  dlgSearch dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  const QRect simple = dialog.geometry();
  EXPECT_FALSE(dialog.Frame[0]->isVisible());
  EXPECT_TRUE(dialog.Frame[1]->isVisible());
  dialog.cmdAdvSearch->click();
  EXPECT_EQ(dialog.m_nSearchMode, 1);
  EXPECT_TRUE(dialog.Frame[0]->isVisible());
  EXPECT_TRUE(dialog.frameBtn->isVisible());
  EXPECT_FALSE(dialog.Frame[1]->isVisible());
  EXPECT_GT(dialog.height(), simple.height() * 3);
  EXPECT_LE((dialog.geometry().center() - simple.center()).manhattanLength(), 2);
  dialog.cmdSimpleSearch->click();
  EXPECT_EQ(dialog.m_nSearchMode, 2);
  EXPECT_EQ(dialog.size(), simple.size());
  EXPECT_LE((dialog.geometry().center() - simple.center()).manhattanLength(), 2);
}

// Only the user's own edits clear m_bEmptyFields; a picked entry, Refresh
// and writes by code do not.
TEST(dlgSearch, OnlyUserEditsClearTheEmptyFieldsFlag) {
  g_sOpenDatabase = "/data/archive.dat";
  dlgSearch dialog;
  dialog.SetWords([](std::int32_t&, QString&) { return QStringList{"Tax", "Mail"}; });
  g_sOpenDatabase.clear();
  dialog.SetUserMode(true);
  dialog.cmdAdvSearch_Click();
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_TRUE(dialog.m_bEmptyFields);
  dialog.txtName->setCurrentIndex(1);
  dialog.txtWord[0]->setEditText("code");
  dialog.txtPostal->setText("1234");
  dialog.txtNotes->setPlainText("written by the command server");
  dialog.dtFrom->setDate(QDate(2001, 2, 3));
  dialog.txtOcr->setFocus();
  QTest::keyClicks(dialog.txtOcr, "contents");
  QTest::keyClicks(dialog.txtBarcode, "123");
  QTest::keyClicks(dialog.txtSimpleSearch, "simple");
  dialog.cbExact->click();
  EXPECT_TRUE(dialog.m_bEmptyFields);

  struct Edit {
    const char* what;
    std::function<void()> edit;
  } edits[] = {
      {"name", [&] { QTest::keyClicks(dialog.txtName->lineEdit(), "x"); }},
      {"word", [&] { QTest::keyClicks(dialog.txtWord[3]->lineEdit(), "x"); }},
      {"postal", [&] { QTest::keyClicks(dialog.txtPostal, "x"); }},
      {"notes", [&] { dialog.txtNotes->setFocus(); QTest::keyClicks(dialog.txtNotes, "x"); }},
      {"date", [&] { dialog.dtTo->setFocus(); QTest::keyClick(dialog.dtTo, Qt::Key_Up); }},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    dialog.RefreshButton->click();
    EXPECT_TRUE(dialog.m_bEmptyFields);
    e.edit();
    EXPECT_FALSE(dialog.m_bEmptyFields);
  }
  // Refresh clears the advanced criteria and keeps the simple text.
  dialog.cbFoldersOnly->setChecked(true);
  dialog.RefreshButton->click();
  EXPECT_EQ(dialog.txtName->currentText(), "");
  EXPECT_EQ(dialog.txtPostal->text(), "");
  EXPECT_EQ(dialog.txtNotes->toPlainText(), "");
  EXPECT_EQ(dialog.txtOcr->toPlainText(), "");
  EXPECT_EQ(dialog.txtBarcode->text(), "");
  EXPECT_FALSE(dialog.cbFoldersOnly->isChecked());
  EXPECT_FALSE(dialog.cbExact->isChecked());
  EXPECT_EQ(dialog.txtSimpleSearch->text(), "simple");
  EXPECT_EQ(dialog.txtName->count(), 2);
  // Refresh does nothing while a search runs.
  dialog.txtPostal->setText("kept");
  dialog.m_bIsSearching = true;
  dialog.RefreshButton_Click();
  EXPECT_EQ(dialog.txtPostal->text(), "kept");
  dialog.m_bIsSearching = false;
}

// The date range: oldest and newest stored date, today without a database
// or dated rows; a part that does not fit leaves that part.
TEST(dlgSearch, ResetDtFieldsTakesTheStoredRangeOrToday) {
  const QDate today = QDate::currentDate();
  dlgSearch dialog;
  g_sOpenDatabase.clear();
  dialog.dtFrom->setDate(QDate(1990, 1, 1));
  dialog.ResetDtFields();
  EXPECT_EQ(dialog.dtFrom->date(), today);
  EXPECT_EQ(dialog.dtTo->date(), today);

  const QString path = folderstest::MakeArchivePath();
  g_dbMain = folderstest::OpenArchive(path);
  g_sOpenDatabase = path;
  folderstest::Add(g_dbMain, folderstest::Row("no date", 0, false, {}, ""));
  dialog.ResetDtFields();  // no dated row: today
  EXPECT_EQ(dialog.dtFrom->date(), today);
  EXPECT_EQ(dialog.dtTo->date(), today);

  folderstest::Add(g_dbMain, folderstest::Row("old", 0, false, {}, "08500315"));
  folderstest::Add(g_dbMain, folderstest::Row("new", 0, false, {}, "20041231"));
  dialog.ResetDtFields();
  EXPECT_EQ(dialog.dtFrom->date(), QDate(850, 3, 15));  // before Qt's 1752
  EXPECT_EQ(dialog.dtTo->date(), QDate(2004, 12, 31));
  EXPECT_TRUE(dialog.m_bEmptyFields);  // code writes do not count

  // "2004x" sorts last: year 2004; month "x" and day "4x" are no numbers and
  // leave February and day 1.
  folderstest::Add(g_dbMain, folderstest::Row("junk", 0, false, {}, "2004x"));
  dialog.dtTo->setDate(QDate(1999, 2, 28));
  dialog.ResetDtFields();
  EXPECT_EQ(dialog.dtTo->date(), QDate(2004, 2, 1));
  g_dbMain.close();
  g_sOpenDatabase.clear();
}

// A refresh of the hidden dialog leaves the range to its showing, which
// reads it once; a shown dialog, or one whose fields the user has filled,
// takes it at once.
TEST(dlgSearch, HiddenRefreshLeavesTheRangeToTheShowing) {
  const QString path = folderstest::MakeArchivePath();
  g_dbMain = folderstest::OpenArchive(path);
  g_sOpenDatabase = path;
  folderstest::Add(g_dbMain, folderstest::Row("old", 0, false, {}, "19950102"));
  folderstest::Add(g_dbMain, folderstest::Row("new", 0, false, {}, "19990304"));
  dlgSearch dialog;
  dialog.ResetDtFields();
  folderstest::Add(g_dbMain, folderstest::Row("newer", 0, false, {}, "20010506"));
  dialog.DoRefresh();
  EXPECT_EQ(dialog.dtTo->date(), QDate(1999, 3, 4));  // not read yet
  dialog.show();
  EXPECT_EQ(dialog.dtFrom->date(), QDate(1995, 1, 2));
  EXPECT_EQ(dialog.dtTo->date(), QDate(2001, 5, 6));

  folderstest::Add(g_dbMain, folderstest::Row("newest", 0, false, {}, "20030708"));
  dialog.DoRefresh();  // shown: at once
  EXPECT_EQ(dialog.dtTo->date(), QDate(2003, 7, 8));
  dialog.hide();
  dialog.m_bEmptyFields = false;  // as a user's edit leaves it
  folderstest::Add(g_dbMain, folderstest::Row("last", 0, false, {}, "20050910"));
  dialog.DoRefresh();
  EXPECT_EQ(dialog.dtTo->date(), QDate(2005, 9, 10));
  g_dbMain.close();
  g_sOpenDatabase.clear();
}

TEST(dlgSearch, UserModeAndSearchingInputs) {
  folders::ListView real, fake;
  real.setColumnCount(3);
  fake.setColumnCount(3);
  dlgSearch dialog;
  dialog.lvRealRef = &real;
  dialog.lvFakeRef = &fake;
  dialog.SetUserMode(false);
  for (QWidget* w : std::initializer_list<QWidget*>{dialog.txtWord[0], dialog.lblWord[3],
                                                    dialog.txtPostal, dialog.lblPostal})
    EXPECT_FALSE(w->isEnabled());
  EXPECT_TRUE(dialog.txtName->isEnabled());
  EXPECT_TRUE(dialog.dtFrom->isEnabled());
  EXPECT_TRUE(dialog.txtNotes->isEnabled());

  real.setColumnWidth(1, 77);
  dialog.EnableSearchInputs(true);
  EXPECT_FALSE(dialog.txtName->isEnabled());
  EXPECT_FALSE(dialog.cbThisFolderOnly->isEnabled());
  EXPECT_FALSE(dialog.RefreshButton->isEnabled());
  EXPECT_TRUE(dialog.OkButton[0]->isHidden());
  EXPECT_TRUE(real.isHidden());
  EXPECT_FALSE(fake.isHidden());
  EXPECT_EQ(fake.columnWidth(1), 77);
  fake.setColumnWidth(0, 55);  // the user narrows a column during the run
  dialog.EnableSearchInputs(false);
  EXPECT_TRUE(dialog.txtName->isEnabled());
  EXPECT_FALSE(dialog.OkButton[0]->isHidden());
  EXPECT_FALSE(real.isHidden());
  EXPECT_TRUE(fake.isHidden());
  EXPECT_EQ(real.columnWidth(0), 55);
  EXPECT_FALSE(dialog.txtWord[0]->isEnabled());  // the user mode again
  EXPECT_FALSE(dialog.txtPostal->isEnabled());
  dialog.SetUserMode(true);
  EXPECT_TRUE(dialog.txtWord[0]->isEnabled());
}

// The contents criteria follow the recognition engine.
TEST(dlgSearch, ContentsCriteriaFollowTheEngine) {
  for (bool available : {false, true}) {
    search::Hooks().contentsAvailable = [available] { return available; };
    dlgSearch dialog;
    EXPECT_EQ(dialog.txtOcr->isEnabled(), available);
    EXPECT_EQ(dialog.txtBarcode->isEnabled(), available);
    EXPECT_EQ(dialog.frameContents->isEnabled(), available);
  }
  search::Hooks().contentsAvailable = nullptr;
}

// True when a finished line of the log is `text`, in whatever colour.
bool logged(const ColourLog& log, const QString& text) {
  for (const auto& line : log.lines())
    if (line.first == text) return true;
  return false;
}

// The clip: written once to a file in the process's own temporary folder,
// played in the searching window, gone with the dialog. A dialog loaded
// before any searching window is no failure.
TEST(dlgSearchMsg, ClipPlaysPausesStopsAndItsFileGoesWithTheDialog) {
  ColourLog log;
  auto* dialog = new dlgSearch;
  EXPECT_FALSE(logged(log, "Search: unable to display animation!"));  // no window yet
  dialog->PlayAnimation();  // no window: nothing happens
  QString file;
  {
    dlgSearchMsg msg(dialog);
    EXPECT_EQ(msg.windowTitle(), "Searching...");
    EXPECT_EQ(msg.lblSearchMsg->text(), "Performing search. This may take a while.");
    EXPECT_EQ(msg.cmdCancel->text(), "Cancel");
    ASSERT_EQ(dialog->animationRef, msg.Animation);
    ASSERT_TRUE(msg.Animation->isEnabled());
    QMovie* movie = msg.Animation->movie();
    ASSERT_NE(movie, nullptr);
    file = movie->fileName();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(QFileInfo(file).absolutePath(), PrivateTemp::Folder());
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith("src"));
    EXPECT_EQ(movie->frameCount(), 29);
    msg.show();
    dialog->PlayAnimation();
    EXPECT_EQ(movie->state(), QMovie::Running);
    EXPECT_EQ(movie->currentImage().size(), QSize(80, 50));
    dialog->PauseAnimation();
    EXPECT_EQ(movie->state(), QMovie::Paused);
    EXPECT_TRUE(msg.Animation->isVisible());
    dialog->StopAnimation();
    EXPECT_EQ(movie->state(), QMovie::NotRunning);
    EXPECT_FALSE(msg.Animation->isVisible());
    dialog->m_bIsSearching = true;
    QTest::keyClick(&msg, Qt::Key_Escape);
    EXPECT_FALSE(dialog->m_bIsSearching);
    EXPECT_TRUE(msg.isVisible());
  }
  dialog->PauseAnimation();  // the window is gone: nothing happens
  dialog->StopAnimation();
  EXPECT_TRUE(dialog->animationRef.isNull());
  delete dialog;
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_FALSE(logged(log, "Search: unable to display animation!"));
}

// A clip that cannot be read is a real failure: logged in red, and the
// search runs without animation.
TEST(dlgSearchMsg, AnUnreadableClipIsLoggedAndLeavesTheAnimationOff) {
  ColourLog log;
  const auto clips = [] { return QDir(PrivateTemp::Folder()).entryList({"src*.tmp"}, QDir::Files); };
  const QStringList before = clips();
  dlgSearch dialog;
  QStringList made = clips();
  for (const QString& name : before) made.removeAll(name);
  ASSERT_EQ(made.size(), 1);
  QFile clip(PrivateTemp::Folder() + "/" + made.first());
  ASSERT_TRUE(clip.open(QIODevice::WriteOnly | QIODevice::Truncate));
  clip.write("no picture at all");
  clip.close();
  EXPECT_FALSE(logged(log, "Search: unable to display animation!"));
  dlgSearchMsg msg(&dialog);
  EXPECT_TRUE(log.has("Search: unable to display animation!", LOG_ERROR));
  EXPECT_FALSE(msg.Animation->isEnabled());
  EXPECT_TRUE(msg.Animation->isHidden());
  msg.show();
  dialog.PlayAnimation();
  EXPECT_TRUE(msg.Animation->isHidden());
}

}  // namespace
