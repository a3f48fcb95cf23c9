/*
 * Checks the recent list through its public calls and through the settings values behind it, then
 * the shortening of paths. The RecentDatabases fixture points QSettings at a scratch directory
 * before a test and back afterwards; its helpers write and read File1 onwards directly, so a test
 * can plant values before it builds a CMRU. The AbbreviateName tests need no fixture, as that
 * function is static and works on its arguments alone.
 */
#include "foundations/c_mru.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include "foundations/registry.h"
#include "testsupport/test_environment.h"

namespace {

// Must spell the same key as mruKey() in c_mru.cpp, or the planted values go unread.
const QString kMruKey = QString::fromLatin1(Registry::kSettingsKey) + "\\MRU";

class RecentDatabases : public testing::Test {
 protected:
  void SetUp() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       testsupport::makeScratchDir("mru-settings"));
  }
  void TearDown() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, testsupport::settingsDir());
  }
  // Writes only as many positions as there are values; higher ones keep what they held.
  static void store(const QStringList& values) {
    for (int i = 0; i < values.size(); ++i)
      Registry::SetString(HKEY_CURRENT_USER, kMruKey, QString("File%1").arg(i + 1), values[i]);
  }
  // Reads the positions directly, without stopping at an empty one as the CMRU constructor does.
  static QStringList stored(int count = 4) {
    QStringList out;
    for (int i = 1; i <= count; ++i)
      out << Registry::GetString(HKEY_CURRENT_USER, kMruKey, QString("File%1").arg(i));
    return out;
  }
  static QStringList items(const CMRU& mru) {
    QStringList out;
    for (int i = 1; i <= mru.ItemCount(); ++i) out << mru.GetItem(i, false).toString();
    return out;
  }
};

struct AddCase {
  const char* name;
  QStringList before;
  QString added;
  QStringList after;
};

TEST_F(RecentDatabases, AddingMovesAndPushesEntries) {
  const AddCase cases[] = {
      {"existing second goes to the top", {"/A", "/B", "/C"}, "/B", {"/B", "/A", "/C"}},
      {"new one pushes the others down", {"/A", "/B", "/C"}, "/D", {"/D", "/A", "/B", "/C"}},
      {"the fourth falls off", {"/A", "/B", "/C", "/D"}, "/E", {"/E", "/A", "/B", "/C"}},
      {"the first is only rewritten", {"/A", "/B"}, "/A", {"/A", "/B"}},
      {"into an empty list", {}, "/A", {"/A"}},
      {"a cleaned path is the same file", {"/x/A", "/x/B"}, "/x/./y/../B", {"/x/./y/../B", "/x/A"}},
      {"letter case tells files apart", {"/x/A", "/x/B"}, "/x/b", {"/x/b", "/x/A", "/x/B"}},
  };
  for (const AddCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs again for each case to get a new directory: the case before {"/A", "/B"} leaves four
    // values, and the last two would be loaded with it.
    SetUp();
    store(c.before);
    CMRU mru;
    mru.AddItem(c.added);
    EXPECT_EQ(items(mru), c.after);
    EXPECT_EQ(items(CMRU()), c.after);  // what the next object reads
  }
}

TEST_F(RecentDatabases, FileFourHoldsThePushedEntryAndEmptyNamesAreIgnored) {
  store({"/A", "/B", "/C", "/D"});
  CMRU mru;
  mru.AddItem("/E");
  EXPECT_EQ(stored(), QStringList({"/E", "/A", "/B", "/C"}));
  mru.AddItem("");  // ignored
  EXPECT_EQ(stored(), QStringList({"/E", "/A", "/B", "/C"}));
}

TEST_F(RecentDatabases, LoadingStopsAtTheFirstGap) {
  store({"/A", "", "/C"});
  CMRU mru;
  EXPECT_EQ(mru.ItemCount(), 1);
  EXPECT_TRUE(mru.GetItem(0, false).isNull());
  EXPECT_TRUE(mru.GetItem(2, false).isNull());
  EXPECT_EQ(mru.GetItem(1, false).toString(), "/A");
}

TEST_F(RecentDatabases, OddStoredValuesNeverBreakTheList) {
  const QString long1023 = "/" + QString(1009, QChar('a')) + "/folder/x.dat";
  ASSERT_EQ(long1023.size(), 1023);
  Registry::SetDWORD(HKEY_CURRENT_USER, kMruKey, "File2", -5);
  // Writes File1 only, so File2 keeps the number set above.
  store({long1023});
  Registry::SetString(HKEY_CURRENT_USER, kMruKey, "File3", "/\"quoted\"\nline/äöü.dat");
  CMRU mru;
  // Leaves open whether the number in File2 reads as text or ends the list.
  ASSERT_GE(mru.ItemCount(), 1);
  EXPECT_EQ(mru.GetItem(1, false).toString().size(), 1023);
  // After "folder/x.dat" (12) and "/.../" (5), 23 of the 40 characters remain; ".../" takes 4 of
  // them and leaves 19 letters.
  EXPECT_EQ(mru.GetItem(1, true).toString(),
            "/.../" + QString(19, QChar('a')) + ".../folder/x.dat");
  mru.AddItem("/\"quoted\"\nline/äöü.dat");
  EXPECT_EQ(CMRU().GetItem(1, false).toString(), "/\"quoted\"\nline/äöü.dat");
}

TEST_F(RecentDatabases, SameFileFollowsLinksWhenBothExist) {
  const QString dir = testsupport::makeScratchDir("mru-files");
  QFile f(dir + "/Scanbase.dat");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  ASSERT_TRUE(QFile::link(dir + "/Scanbase.dat", dir + "/Link.dat"));
  EXPECT_TRUE(CMRU::SameFile(dir + "/Scanbase.dat", dir + "/Link.dat"));
  // On a file system that tells letter case apart the second name does not exist, so the cleaned
  // paths are compared.
  EXPECT_FALSE(CMRU::SameFile(dir + "/Scanbase.dat", dir + "/scanbase.dat"));
  // Neither file exists, and "sub" need not either: the ".." is resolved in the text alone.
  EXPECT_TRUE(CMRU::SameFile(dir + "/Missing.dat", dir + "/sub/../Missing.dat"));
}

struct AbbreviateCase {
  QString name;
  int length;
  QString expected;
};

TEST(AbbreviateName, ShortensFromTheInnermostFolders) {
  const QString file38 = QString(34, QChar(0x66)) + ".dat";
  // In the first case "Scanbases/Scanbase30.dat" takes 24 characters; "My Documents" would need 12
  // + 24 + 6 = 42, so 40 - 29 - 4 = 7 of its letters stay. In the second, "archive" just fits with
  // 7 + 8 + 19 + 6 = 40.
  const AbbreviateCase cases[] = {
      {"/home/user/Documents and Settings/My Documents/Scanbases/Scanbase30.dat", 40,
       "/.../My Docu.../Scanbases/Scanbase30.dat"},
      {"//server/share/archive/2004/Scanbase30.dat", 40,
       "//server/.../archive/2004/Scanbase30.dat"},
      {"/Scanbases/Scanbase30.dat", 40, "/Scanbases/Scanbase30.dat"},
      {"  /Scanbases/Scanbase30.dat  ", 40, "/Scanbases/Scanbase30.dat"},
      // One character less than the length stays; the length itself is cut.
      {"/" + QString(38, 'a'), 40, "/" + QString(38, 'a')},
      {"/abc/" + QString(35, 'a'), 40, "/.../" + QString(35, 'a')},
      // Not cut to the length in this branch: the file name alone is too long.
      {"/a/" + file38, 40, "/.../" + file38},
      {"//server/" + QString(40, 'n'), 40, "//server/.../" + QString(40, 'n') + "..."},
  };
  for (const AbbreviateCase& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(CMRU::AbbreviateName(c.name, c.length), c.expected);
  }
  EXPECT_EQ(CMRU::AbbreviateName(cases[0].name, 40).size(), 40);
}

TEST(AbbreviateName, TinyLengthsCutNothingNegative) {
  for (int length = -1; length <= 6; ++length) {
    SCOPED_TRACE(length);
    // Root and file name take 16 characters, more than the lengths tried, so the root is cut to
    // length - 3: nothing up to a length of 3, "//s" at 6.
    EXPECT_EQ(CMRU::AbbreviateName("//server/share/file.dat", length),
              QString("//server").left(std::max(length - 3, 0)) + "/.../file.dat...");
    EXPECT_EQ(CMRU::AbbreviateName("/x/file.dat", length), "/.../file.dat...");
  }
  EXPECT_EQ(CMRU::AbbreviateName("", 0), "");
}

}  // namespace
