// The scan dialog's field captions: the open database's, the defaults, and
// a refresh when the caption editor saves.

#include "capture/dlg_new_pic.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QComboBox>
#include <QLabel>

#include "database/state/database_globals.h"
#include "foundations/test_log.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

TEST(dlgNewPic, CaptionsOfTheOpenDatabaseAndTheirRefresh) {
  const QString dir = testsupport::makeScratchDir("capture");
  g_sOpenDatabase = dir + "/archive.dat";
  QFile f(dir + "/archive.ifw");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write((User::ScrambleText("Client\r\nA\r\nB\r\nC\r\nD\r\nE\r\nPost\r\nMemo", User::kLabelsKey) +
           "\r\n")
              .toLatin1());
  f.close();

  dlgNewPic dialog;
  EXPECT_EQ(dialog.lblName->text(), "Client");
  EXPECT_EQ(dialog.lblWord[0]->text(), "A");
  EXPECT_EQ(dialog.lblWord[4]->text(), "E");
  EXPECT_EQ(dialog.lblPostal->text(), "Post");
  EXPECT_EQ(dialog.lblNotes->text(), "Memo");

  bool defaults = true;
  dialog.SetSearchDescription(defaults);
  EXPECT_EQ(dialog.lblName->text(), "Name:");
  EXPECT_EQ(dialog.lblWord[0]->text(), "Word 1:");
  EXPECT_EQ(dialog.lblPostal->text(), "Zip code:");

  ASSERT_TRUE(User::SaveSearchDescriptions({"Klant", "1", "2", "3", "4", "5", "Postcode", "Notities"}));
  EXPECT_EQ(dialog.lblName->text(), "Klant");
  EXPECT_EQ(dialog.lblWord[4]->text(), "5");
  EXPECT_EQ(dialog.lblNotes->text(), "Notities");
  g_sOpenDatabase.clear();
}

// Both name boxes and the five word lists are refilled; the list-only name
// box shows the first name; without a database nothing is read.
TEST(dlgNewPic, SetSearchWordsFillsTheListsAndSelectsTheFirstName) {
  dlgNewPic dialog;
  int reads = 0;
  dlgNewPic::WordSource words = [&](std::int32_t&, QString&) {
    ++reads;
    return QStringList{"Factuur", "Offerte"};
  };
  g_sOpenDatabase.clear();
  dialog.SetSearchWords(words);
  EXPECT_EQ(reads, 0);

  g_sOpenDatabase = "/data/archive.dat";
  dialog.SetSearchWords(words);
  for (QComboBox* box : dialog.cmbWord) EXPECT_EQ(box->count(), 2);
  EXPECT_EQ(dialog.cmbName[1]->count(), 2);
  EXPECT_EQ(dialog.cmbName[0]->currentText(), "Factuur");

  TestLog log;
  testsupport::MessageBoxAnswerer answer;
  dialog.SetSearchWords([](std::int32_t& number, QString&) {
    number = 3011;
    return QStringList();
  });
  EXPECT_TRUE(log.text().contains("Error updating predefined key words: 3011"));
  EXPECT_EQ(answer.boxes().size(), 1);
  g_sOpenDatabase.clear();
}

}  // namespace
