// The reader's settings dialog: one tab with the database frame, the mail,
// export, print and cache options; nothing that changes a database.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTest>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "foundations/registry.h"
#include "platform/ui/twips.h"
#include "shell/settings/dlg_settings.h"
#include "shell/settings/settings_help.h"
#include "shell/settings/words_store.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

const QString kProg = QString::fromLatin1(Registry::kSettingsKey);

TEST(ReaderSettings, GeneralTabOnlyWithTheOptionsMovedOntoIt) {
  // Stops the build when this test is compiled without the reader edition.
  static_assert(ReaderEdition);
  const QString dir = testsupport::makeScratchDir("reader");
  // Existing QSettings objects keep their old path, so the redirection comes before any value is
  // stored.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir + "/config");
  const QString path = dir + "/Scan.dat";
  archive::writeTemplate(archive::Template::Folders, path);
  // The third argument opens the database read-only.
  dao::Database db = dao::Database::open(path, false, true,
                                         archive::connectString(archive::PasswordRole::Version5));
  g_sOpenDatabase = path;
  // 26 is 2 + 8 + 16: the driver bit and the bits of the last two scanner boxes. The same number
  // is expected back after OK.
  Registry::SetDWORD(HKEY_CURRENT_USER, kProg, "TwainFlags", 26);
  Registry::SetDWORD(HKEY_CURRENT_USER, kProg, "CacheSize", 12);
  int newPicRefreshes = 0;
  int jobs = 0;
  // The lambdas refer to the local database and counters, so those are declared before the dialog
  // and outlive it.
  settings::SettingsHooks hooks;
  hooks.mainDatabase = [&] { return &db; };
  hooks.newPicSetSearchWords = [&] { ++newPicRefreshes; };
  hooks.compactRepairDatabases = [&](int) { ++jobs; };
  testsupport::MessageBoxAnswerer answerer;
  dlgSettings d(hooks);
  d.show();
  // An assertion that ends the test, since reading the text of tab 0 makes sense only when the tab
  // exists.
  ASSERT_EQ(d.TabStrip1->count(), 1);
  EXPECT_EQ(d.TabStrip1->tabText(0), "General");
  EXPECT_FALSE(d.FrameTab[1]->isHidden());
  EXPECT_TRUE(d.FrameTab[2]->isHidden());
  EXPECT_TRUE(d.FrameTab[3]->isHidden());
  // Adding 0.5 before the cast rounds to the nearest pixel. At 15 twips to a pixel, 2400 gives 160
  // and the 1095 below gives 73.
  EXPECT_EQ(d.Frame[2]->y(), int(ui::twipsToPixelsY(2400) + 0.5));
  EXPECT_EQ(d.txtKeywords->height(), int(ui::twipsToPixelsY(1095) + 0.5));
  // The list type is spelled out because check boxes, a label and a line edit have no common type
  // the loop could deduce.
  for (QWidget* copy : std::initializer_list<QWidget*>{d.CheckPrint[1], d.CheckCache[1],
                                                       d.lblCachePages[1], d.txtCachePages[1]}) {
    EXPECT_FALSE(copy->isHidden()) << copy->objectName().toStdString();
  }
  // The stored 12 has to reach the copy of the field that is on this tab.
  EXPECT_EQ(d.txtCachePages[1]->text(), "12");
  EXPECT_TRUE(d.CheckCache[1]->isChecked());
  // The words are shown but cannot be edited; the database buttons are off.
  EXPECT_FALSE(d.txtKeywords->isEnabled());
  EXPECT_TRUE(d.txtKeywords->isReadOnly());
  for (QPushButton* b : {d.cbCompress, d.cbRepair, d.cbSearchWords}) EXPECT_FALSE(b->isEnabled());
  // Checked before OK is pressed: loading and showing the dialog must not make the other dialog
  // read its words again.
  EXPECT_EQ(newPicRefreshes, 0);
  // The print box shown here is the one saved; hidden values go back unchanged.
  QTest::mouseClick(d.CheckPrint[1], Qt::LeftButton, {}, QPoint(6, d.CheckPrint[1]->height() / 2));
  QTest::mouseClick(d.cmdOk, Qt::LeftButton);
  // The box started unchecked with no PrintMode stored, so the 1 can only come from the click and
  // the save.
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kProg, "PrintMode"), 1);
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kProg, "TwainFlags"), 26);
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, kProg, "CacheSize"), 12);
  EXPECT_EQ(jobs, 0);
  // Neither loading nor saving may have raised a message box.
  EXPECT_TRUE(answerer.boxes().isEmpty());
  // Both globals outlive the test, so they are emptied for whatever runs next in the same process.
  g_sOpenDatabase.clear();
  g_sAppHelpFile.clear();
}

}  // namespace
