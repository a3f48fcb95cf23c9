#pragma once
// For tests: the main window on an archive a test made in its own folder,
// started as the program starts it, with a new user's settings.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <memory>

#include "capture/ocr_engine_start.h"
#include "database/dao_session.h"
#include "database/session_test_support.h"
#include "database/test_archive.h"
#include "folders/main_folders.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/registry.h"
#include "shell/frm_main.h"
#include "shell/main_startup.h"
#include "shell/menus/main_menus.h"
#include "search/dlg_search.h"
#include "shell/program_hooks.h"

namespace shelltest {

class WindowOnArchive : public storetest::ArchiveTest {
 protected:
  void SetUp() override {
    // Each test starts with a new user's settings: a window an earlier test
    // closed stored its place and size, a settings dialog its choices.
    {
      QSettings settings(QStringLiteral("Velmora"), QStringLiteral("Sortavo 5"));
      settings.clear();
      settings.sync();
    }
    storetest::ArchiveTest::SetUp();
    // A new archive is made through the conversion component.
    sessiontest::registerComponent();
    g_bActivated = false;
    g_bOccupied = false;
    g_bEcfMode = false;
    g_bEcfHidden = false;
    shell::Hooks() = {};
    shell::InstallProgramHooks();
  }

  void TearDown() override {
    // The engine's start under way ends first, as at the program's end; a
    // start still running would make the next window's start a no-op.
    capture::waitForOcrEngine();
    startup.reset();
    window.reset();
    shell::Hooks() = {};
    g_bActivated = false;
    g_bOccupied = false;
    storetest::ArchiveTest::TearDown();
  }

  // The archive the test made, closed and named as the one the program
  // opens at its start.
  void openAtStart() {
    DAOImpl::DBClosePicbase();
    DAOImpl::DBClose();
    Registry::SetString(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                        QStringLiteral("Database"), main_);
  }

  void start() {
    window = std::make_unique<frmMain>();
    startup = std::make_unique<shell::MainStartup>(*window);
    startup->Create(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    startup->Activate();
  }

  template <typename View, typename Item>
  static void click(View* view, Item* item) {
    ASSERT_NE(item, nullptr);
    view->scrollToItem(item);
    const QPoint at = view->visualItemRect(item).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
  }

  // A simple search for `text` from the menu, as a user gives it; its
  // hits on show.
  void searchFor(const QString& text) {
    int dialogs = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<dlgSearch*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      answer.stop();
      ++dialogs;
      dialog->cmdSimpleSearch_Click();
      dialog->txtSimpleSearch->setText(text);
      QTest::mouseClick(dialog->OkButton[1], Qt::LeftButton);
    });
    answer.start(10);
    window->Menus().Item(QStringLiteral("miSearch"))->trigger();
    ASSERT_EQ(dialogs, 1);
    ASSERT_EQ(window->Folders().lvActiveRef, window->Folders().lvSearchResults);
  }

  std::unique_ptr<frmMain> window;
  std::unique_ptr<shell::MainStartup> startup;
};

}  // namespace shelltest
