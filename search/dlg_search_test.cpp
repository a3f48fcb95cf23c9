// The search dialog's field captions: name, postal code and notes follow the
// open database; the word boxes keep their own caption.

#include "search/dlg_search.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>

#include "database/state/database_globals.h"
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

}  // namespace
