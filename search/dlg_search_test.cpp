// The search dialog's field captions: name, postal code and notes follow the
// open database; the word boxes keep their own caption.

#include "search/dlg_search.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QComboBox>
#include <QLabel>

#include "database/state/database_globals.h"
#include "foundations/lanuage.h"
#include "foundations/test_log.h"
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

// The word lists follow the open database's words; without a database
// nothing changes; a failed read is logged and shown with its number.
TEST(dlgSearch, SetWordsFillsEveryListOrReportsTheFailure) {
  dlgSearch dialog;
  int reads = 0;
  dlgSearch::WordSource words = [&](std::int32_t&, QString&) {
    ++reads;
    return QStringList{"Amsterdam", "Zwolle"};
  };
  g_sOpenDatabase.clear();
  dialog.SetWords(words);
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(dialog.cmbName->count(), 0);

  g_sOpenDatabase = "/data/archive.dat";
  dialog.SetWords(words);
  dialog.SetWords(words);  // refilled, not appended
  for (QComboBox* box : dialog.cmbWord) EXPECT_EQ(box->count(), 2);
  EXPECT_EQ(dialog.cmbName->itemText(1), "Zwolle");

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
  EXPECT_EQ(dialog.cmbWord[0]->count(), 2);  // the lists keep what they had
  g_sOpenDatabase.clear();
}

}  // namespace
