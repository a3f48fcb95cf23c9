// The word list of a real main database: read in the database's order,
// replaced as a whole or not at all.

#include "shell/settings/words_store.h"

#include <gtest/gtest.h>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "testsupport/test_environment.h"
#include "database/word_list.h"

namespace {

struct WordsArchive : ::testing::Test {
  void SetUp() override {
    path = testsupport::makeScratchDir("words") + "/Scan.dat";
    archive::writeTemplate(archive::Template::Folders, path);
    db = open(false);
  }
  dao::Database open(bool readOnly) {
    return dao::Database::open(path, false, readOnly,
                               archive::connectString(archive::PasswordRole::Version5));
  }
  QString path;
  dao::Database db;
};

TEST_F(WordsArchive, ReplacesAndReadsBackInDutchOrder) {
  settings::replaceWords(db, "beta\nAlpha\n\n  \n leading\r\nbeta\n'quoted\"\n*[x]\néclair\nzebra");
  // Blanks sort first; duplicates stay; letter case and accents follow the
  // database's order.
  EXPECT_EQ(archive::ReadWords(db), (QStringList{" leading", "'quoted\"", "*[x]", "Alpha", "beta",
                                                  "beta", "éclair", "zebra"}));
  settings::replaceWords(db, "only");
  EXPECT_EQ(archive::ReadWords(db), QStringList{"only"});
}

TEST_F(WordsArchive, NullWordReadsAsEmptyLine) {
  db.execute("INSERT INTO WORDS (WORD) VALUES (NULL)");
  db.execute("INSERT INTO WORDS (WORD) VALUES ('a')");
  EXPECT_EQ(archive::ReadWords(db), (QStringList{"", "a"}));
}

TEST_F(WordsArchive, FailureMidwayLeavesTheOldListIntact) {
  settings::replaceWords(db, "old one\nold two");
  // The connection refuses values over 120 bytes: the third word, 50
  // characters of three bytes each, fails after the rows were deleted and
  // two new ones added.
  db.setMaxValueSize(120);
  try {
    settings::replaceWords(db, "new a\nnew b\n" + QString(50, QChar(0x6587)) + "\nnew c");
    FAIL() << "no error";
  } catch (const dao::DaoError& e) {
    EXPECT_EQ(e.number(), dao::err::FieldTooSmall);
  }
  db.setMaxValueSize(1000000000);
  EXPECT_EQ(archive::ReadWords(db), (QStringList{"old one", "old two"}));
  // The same connection goes on working.
  settings::replaceWords(db, "fine");
  EXPECT_EQ(archive::ReadWords(db), QStringList{"fine"});
}

TEST_F(WordsArchive, ReadOnlyDatabaseRefusesAndKeepsTheList) {
  settings::replaceWords(db, "kept");
  db.close();
  dao::Database readOnly = open(true);
  try {
    settings::replaceWords(readOnly, "lost");
    FAIL() << "no error";
  } catch (const dao::DaoError& e) {
    EXPECT_EQ(e.number(), dao::err::ReadOnly);
  }
  EXPECT_EQ(archive::ReadWords(readOnly), QStringList{"kept"});
}

TEST_F(WordsArchive, TenThousandLinesAndLongLines) {
  QString text;
  for (int i = 0; i < 10000; ++i) text += QString::number(100000 + i) + "\n";
  text += QString(10000, QLatin1Char('w'));
  settings::replaceWords(db, text);
  const QStringList words = archive::ReadWords(db);
  ASSERT_EQ(words.size(), 10001);
  EXPECT_EQ(words.first(), "100000");
  EXPECT_EQ(words.last(), QString(50, QLatin1Char('w')));
}

}  // namespace
