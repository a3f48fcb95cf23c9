// The dispatcher over real menus, toolbars and viewer part.

#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include "foundations/c_mru.h"
#include "foundations/file_operations.h"
#include "shell/dispatch/action_ids.h"
#include "shell/dispatch/dispatch_fixture.h"
#include "shell/menus/menu_rules.h"
#include "shell/startup/program_version.h"
#include "viewer/viewer_math.h"

namespace shell {
namespace {

using Dispatch = DispatchFixture;

// All ids from 1 to 34 are registered first, so a wrong id that slipped through to some operation
// would show up in calls. 0 and 35 lie just outside that range, and -32768 is the lowest value the
// parameter can hold.
TEST_F(Dispatch, IdsWithoutACommandLogOneRedLineAndNothingElse) {
  int calls = 0;
  for (std::int16_t id = 1; id <= 34; ++id) dispatcher->Register(id, [&] { ++calls; });
  for (std::int16_t id : {0, -1, 35, 102, 99, -32768}) {
    SCOPED_TRACE(id);
    const int before = log.lines().size();
    dispatcher->Action(id);
    // An assertion that stops the test, because last() on an empty list is not allowed.
    ASSERT_EQ(log.lines().size(), before + 1);
    EXPECT_EQ(log.lines().last(),
              qMakePair(QStringLiteral("Unknown button id (%1)").arg(id), LOG_ERROR));
  }
  EXPECT_EQ(calls, 0);
}

TEST_F(Dispatch, CommandsOfLaterPartsLogTheirIdUntilRegistered) {
  // Left out are 5, 23, 24 and 30 to 33, which Action handles itself; an operation registered for
  // them would never be called.
  for (std::int16_t id : {1,  2,  3,  4,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                          16, 17, 18, 19, 20, 21, 22, 25, 26, 27, 28, 29, 34}) {
    SCOPED_TRACE(id);
    const int before = log.lines().size();
    dispatcher->Action(id);
    ASSERT_EQ(log.lines().size(), before + 1);
    EXPECT_EQ(log.lines().last().second, LOG_ERROR);
    EXPECT_TRUE(log.lines().last().first.startsWith(QStringLiteral("Command %1 (").arg(id)));
    int calls = 0;
    dispatcher->Register(id, [&] { ++calls; });
    dispatcher->Action(id);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.lines().size(), before + 1);
    // The lambda refers to calls, which ends with this pass of the loop. The empty function takes
    // its place and makes the id count as unregistered again.
    dispatcher->Register(id, {});
  }
}

// Covers one registered id and one that Action handles itself. The settings id differs:
// ShowSettings returns at once when busy, which the dialog test below checks.
TEST_F(Dispatch, ActionNeverTestsTheBusyState) {
  int calls = 0;
  dispatcher->Register(kActionScan, [&] { ++calls; });
  g_bOccupied = true;
  dispatcher->Action(kActionScan);
  dispatcher->Action(kActionHelpFile);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(opened.size(), 1);
}

// The expected command comes from CommandOfItem, which the dispatcher uses as well. The test
// therefore proves the way from a triggered menu item to its operation, not that the table assigns
// the right ids.
TEST_F(Dispatch, EveryMenuAndPopupItemReachesItsIdOrItsOwnOperation) {
  QHash<int, int> calls;
  for (std::int16_t id = 1; id <= 34; ++id) dispatcher->Register(id, [&calls, id] { ++calls[id]; });
  for (const MenuEntry& e : MenuEntries()) {
    if (e.kind != MenuKind::Item) continue;
    const QString name = QString::fromUtf8(e.name);
    // These have tests of their own: recent entries depend on the stored list, miExit would close
    // the window and miInfo shows a dialog.
    if (name.startsWith("miMRU(") || name == "miExit" || name == "miInfo") continue;
    SCOPED_TRACE(name.toStdString());
    const ItemCommand command = CommandOfItem(name);
    calls.clear();
    opened.clear();
    const int logged = log.lines().size();
    menus->Item(name)->trigger();
    switch (command.kind) {
      case ItemCommand::Id:
        if (command.id == kActionSettings) {  // works here; no dialog made yet
          EXPECT_EQ(log.lines().size(), logged + 1);
          break;
        }
        // value() does not insert a missing key, so the size checked next still counts only ids
        // that really ran.
        EXPECT_EQ(calls.value(command.id), 1);
        EXPECT_EQ(calls.size(), 1);
        EXPECT_EQ(log.lines().size(), logged);
        break;
      case ItemCommand::Nothing:
        EXPECT_TRUE(calls.isEmpty());
        EXPECT_EQ(log.lines().size(), logged);
        break;
      case ItemCommand::FolderPopup:
      case ItemCommand::Operation:
        // MenuClicked handles these two by name before it looks at the command kind, and both end
        // in the recording hook.
        if (name == "miDisplayHelp" || name == "miUpdate") {
          EXPECT_EQ(opened.size(), 1);
          break;
        }
        // Not there yet: one red line naming it, no command.
        EXPECT_TRUE(calls.isEmpty());
        ASSERT_EQ(log.lines().size(), logged + 1);
        EXPECT_EQ(log.lines().last().second, LOG_ERROR);
        // A folder item without a protocol logs a text about the pop-up menu as a whole, so only
        // the other kind can be expected to name the item.
        if (command.kind == ItemCommand::Operation) {
          EXPECT_TRUE(log.lines().last().first.contains(name));
        }
        break;
    }
  }
}

// The flag stands for the protocol's answer. With false the item stops after the protocol; with
// true the numbered command follows and then the operation registered under the item's name.
TEST_F(Dispatch, FolderPopupRunsTheProtocolFirst) {
  QStringList order;
  bool highlighted = false;
  dispatcher->RegisterFolderPopup([&](const QString& item) {
    order << "open " + item;
    return highlighted;
  });
  dispatcher->Register(kActionNewFolder, [&] { order << "10"; });
  dispatcher->RegisterItem("piNewFolder", [&] { order << "expand"; });
  menus->Item("piNewFolder")->trigger();
  EXPECT_EQ(order, (QStringList{"open piNewFolder"}));  // no drop highlight: nothing
  highlighted = true;
  order.clear();
  menus->Item("piNewFolder")->trigger();
  EXPECT_EQ(order, (QStringList{"open piNewFolder", "10", "expand"}));
}

TEST_F(Dispatch, HelpUpdateAndHelpFileOpenWithoutWaiting) {
  g_sHelpFile = "/somewhere/help.chm";
  dispatcher->Action(kActionHelpFile);
  menus->Item("miDisplayHelp")->trigger();
  menus->Item("miUpdate")->trigger();
  // The three calls above fill the list in their own order, so index 0 is the help file command, 1
  // the help item and 2 the update item.
  ASSERT_EQ(opened.size(), 3);
  EXPECT_EQ(opened[0], "/somewhere/help.chm");
  EXPECT_EQ(opened[1], FileOperations::GetAppPath() + "/Help/sortavo5/index.htm");
  // Put together without separators, as the dispatcher does it: 5, 0 and 12 would give 5012.
  const QString digits = QString::number(kVersionMajor) + QString::number(kVersionMinor) +
                         QString::number(kVersionRevision);
  EXPECT_TRUE(opened[2].startsWith("http")) << opened[2].toStdString();
  EXPECT_TRUE(opened[2].endsWith("/downloads/checkupdate.php?version=" + digits))
      << opened[2].toStdString();
}

// The path is long enough to be shortened in a menu, yet SetDB has to receive it whole. The single
// entry at the end also shows that the click made while busy was dropped and not kept for later.
TEST_F(Dispatch, RecentDatabaseOpensTheFullPathUnlessBusy) {
  const QString path = "/a/rather/long/folder/name/for/the/menu/to/shorten/Archive.dat";
  CMRU().AddItem(path);
  g_bOccupied = true;
  menus->MRU(1)->trigger();
  EXPECT_TRUE(setDB.isEmpty());
  g_bOccupied = false;
  menus->MRU(1)->trigger();
  dispatcher->MRUClicked(3);  // no such entry
  EXPECT_EQ(setDB, QStringList{path});
}

TEST_F(Dispatch, ExitClosesTheWindowByCode) {
  window->show();
  // A window that was never shown is hidden anyway, and the check at the end would then prove
  // nothing.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  menus->Item("miExit")->trigger();
  EXPECT_TRUE(window->isHidden());
}

// A dialog that answers itself once it is shown, recording how it was shown.
class SelfClosing : public QDialog {
 public:
  using QDialog::QDialog;
  // Static, because the dialog is already destroyed when the test reads what it recorded.
  static inline bool modal = false;
  static inline QWidget* owner = nullptr;
  static inline int shown = 0;

 protected:
  void showEvent(QShowEvent* e) override {
    QDialog::showEvent(e);
    modal = isModal();
    owner = parentWidget();
    ++shown;
    // Left to the event loop, so that exec is already waiting when the dialog accepts itself.
    // Without it exec would block the test for good.
    QTimer::singleShot(0, this, &QDialog::accept);
  }
};

class DispatchDialogs : public DispatchFixture {
 protected:
  // Keeps only a QPointer to each dialog, which turns null once the dispatcher has destroyed it.
  void configure(DispatchHooks& h) override {
    h.MakeSettings = [this](QWidget* owner) {
      auto d = std::make_unique<SelfClosing>(owner);
      settings = d.get();
      return d;
    };
    h.MakeAbout = [this](QWidget*) {
      auto d = std::make_unique<SelfClosing>();  // made without an owner: given one
      about = d.get();
      return d;
    };
  }
  QPointer<QDialog> settings;
  QPointer<QDialog> about;
};

TEST_F(DispatchDialogs, SettingsAndAboutAreModalOwnedAndGoneAfterwards) {
  // ShowSettings gives the focus back only to a visible list, so the window has to be on screen.
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // The counter is static and may still hold the count of an earlier run.
  SelfClosing::shown = 0;
  g_bOccupied = true;
  dispatcher->Action(kActionSettings);
  EXPECT_EQ(SelfClosing::shown, 0);  // busy: nothing
  g_bOccupied = false;

  for (int round = 0; round < 2; ++round) {  // each opening makes it afresh
    SelfClosing::modal = false;
    SelfClosing::owner = nullptr;
    menus->Item("miSettings")->trigger();
    EXPECT_TRUE(SelfClosing::modal);
    EXPECT_EQ(SelfClosing::owner, window.get());
    EXPECT_TRUE(settings.isNull());
  }
  EXPECT_EQ(SelfClosing::shown, 2);
  EXPECT_EQ(window->focusWidget(), list);

  // The id and the item miInfo take separate branches in the dispatcher, so both are tried. With
  // the two settings rounds they bring the counter from 2 to 4.
  for (auto open : {std::function<void()>([&] { dispatcher->Action(kActionAbout); }),
                    std::function<void()>([&] { menus->Item("miInfo")->trigger(); })}) {
    SelfClosing::owner = nullptr;
    open();
    EXPECT_TRUE(SelfClosing::modal);
    EXPECT_EQ(SelfClosing::owner, window.get());
    EXPECT_TRUE(about.isNull());
  }
  EXPECT_EQ(SelfClosing::shown, 4);
}

// The results fit steps of 5 kept between 10 and 500: 498 would become 503 and stops at 500, 12
// would become 7 and stops at 10. Text that is no number counts as 100, which gives 105. With no
// database open, 120 stays as it is.
TEST_F(Dispatch, ZoomInAndOutTable) {
  const struct {
    const char* box;
    std::int16_t id;
    bool open;
    const char* after;
  } cases[] = {
      {"498 %", kActionZoomIn, true, "500 %"},   {"500 %", kActionZoomIn, true, "500 %"},
      {"12 %", kActionZoomOut, true, "10 %"},    {"10 %", kActionZoomOut, true, "10 %"},
      {"120 %", kActionZoomIn, false, "120 %"},  {"abc %", kActionZoomIn, true, "105 %"},
      {"99999 %", kActionZoomIn, true, "500 %"}, {"-5 %", kActionZoomOut, true, "10 %"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    open = c.open;
    // Both fit buttons are put down first because zooming has to release them in each row, even
    // the one without a database.
    button(32)->setChecked(true);
    button(33)->setChecked(true);
    viewer->Zoom().cmbZoom->setText(c.box);
    QTest::mouseClick(button(c.id), Qt::LeftButton);
    EXPECT_FALSE(button(32)->isChecked());
    EXPECT_FALSE(button(33)->isChecked());
    EXPECT_EQ(viewer->Zoom().cmbZoom->text(), c.after);
  }
}

// The click has already toggled the button when the command runs. A button that went down sets its
// mode and releases the other one; a button that came up leaves the mode as it was.
TEST_F(Dispatch, FitButtonsToggle) {
  QAbstractButton* page = button(32);
  QAbstractButton* width = button(33);
  width->setChecked(true);
  QTest::mouseClick(page, Qt::LeftButton);  // up -> down: width released, laid out
  EXPECT_TRUE(page->isChecked());
  EXPECT_FALSE(width->isChecked());
  EXPECT_EQ(viewer->Zoom().m_nZoomMode, viewer::kFitPage);
  QTest::mouseClick(page, Qt::LeftButton);  // down -> up: nothing else
  EXPECT_FALSE(page->isChecked());
  EXPECT_FALSE(width->isChecked());
  EXPECT_EQ(viewer->Zoom().m_nZoomMode, viewer::kFitPage);
  QTest::mouseClick(width, Qt::LeftButton);
  EXPECT_TRUE(width->isChecked());
  EXPECT_EQ(viewer->Zoom().m_nZoomMode, viewer::kFitWidth);
  // Puts both buttons down at once, which the clicks above do not leave behind.
  page->setChecked(true);
  QTest::mouseClick(width, Qt::LeftButton);  // releasing width releases page too
  EXPECT_FALSE(page->isChecked());
  EXPECT_FALSE(width->isChecked());
}

TEST_F(Dispatch, ZoomMenu) {
  menus->Zoom(3)->trigger();
  EXPECT_EQ(viewer->Zoom().cmbZoom->text(), "300 %");
  // The box text alone would not prove a new layout; this value shows that the viewer took the
  // percentage over.
  EXPECT_EQ(viewer->Zoom().g_sngZoom, 300);
  menus->Zoom(10)->trigger();
  EXPECT_TRUE(button(32)->isChecked());
  EXPECT_FALSE(button(33)->isChecked());
  EXPECT_EQ(viewer->Zoom().m_nZoomMode, viewer::kFitPage);
  menus->Zoom(11)->trigger();
  EXPECT_FALSE(button(32)->isChecked());
  EXPECT_TRUE(button(33)->isChecked());
  EXPECT_EQ(viewer->Zoom().m_nZoomMode, viewer::kFitWidth);
  // The hook reads this member at each question, so the next menu click already finds the database
  // closed.
  open = false;
  menus->Zoom(8)->trigger();  // no database: only the buttons
  EXPECT_FALSE(button(33)->isChecked());
  EXPECT_NE(viewer->Zoom().cmbZoom->text(), "10 %");
}

TEST_F(Dispatch, AnswerButtonsWithAndWithoutAWaitingRequest) {
  // Replaces the widgets from SetUp, so the cool bar must be fetched afterwards.
  build(true);
  CoolBar* cool = bars->CoolBar();
  for (std::int16_t tag : {kActionAnswer1, kActionAnswer2}) {
    SCOPED_TRACE(tag);
    answers.clear();
    // Nothing waits: nothing is sent and the bands stay as they are.
    cool->SetBandVisible(7, true);
    QTest::mouseClick(button(tag, tag == kActionAnswer1 ? 6 : 7), Qt::LeftButton);
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_TRUE(cool->BandVisible(7));
    dispatcher->SetWaitState(false);

    dispatcher->SetWaitState(true);
    EXPECT_TRUE(g_bEcfWaitState);
    EXPECT_TRUE(cool->BandVisible(7));
    EXPECT_TRUE(cool->BandVisible(8));
    QTest::mouseClick(button(tag, tag == kActionAnswer1 ? 6 : 7), Qt::LeftButton);
    // Exactly one value, 1 or 2 after the button, and the flag and both bands are cleared by the
    // same click.
    EXPECT_EQ(answers, QList<int>{tag == kActionAnswer1 ? 1 : 2});
    EXPECT_FALSE(g_bEcfWaitState);
    EXPECT_FALSE(cool->BandVisible(7));
    EXPECT_FALSE(cool->BandVisible(8));
  }
}

// The fixture starts with g_bEcfMode false. Switching the wait state must then neither add bands
// nor log an error.
TEST_F(Dispatch, WaitStateOutsideCommandModeIsQuiet) {
  const int bands = bars->CoolBar()->BandCount();
  dispatcher->SetWaitState(true);
  dispatcher->SetWaitState(false);
  EXPECT_FALSE(g_bEcfWaitState);
  EXPECT_EQ(bars->CoolBar()->BandCount(), bands);
  EXPECT_TRUE(redLines().isEmpty());
}

TEST(ActionIdFromTag, NumericWithinSixteenBitsOnly) {
  EXPECT_EQ(ActionIdFromTag("30"), std::optional<std::int16_t>(30));
  EXPECT_EQ(ActionIdFromTag("-1"), std::optional<std::int16_t>(-1));
  EXPECT_EQ(ActionIdFromTag("32767"), std::optional<std::int16_t>(32767));
  // 32768 and -32769 lie one step outside the 16-bit range. 65566 is 65536 + 30, so cutting it to
  // 16 bits would turn it into the valid id 30.
  for (const char* bad : {"", "abc", "3x", "32768", "65566", "-32769", "99999999999", "1.5"})
    EXPECT_EQ(ActionIdFromTag(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace shell
