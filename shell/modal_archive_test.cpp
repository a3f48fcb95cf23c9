// The main window's dialogs that write once they close, with the real
// command server beside them in visible command mode: a client's OPENDB sent
// while such a dialog is up waits until it has closed, so what the user
// confirms lands in the archive the dialog was opened on, and the other
// archive's row with the same id stays as it was.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "commandserver/ecf_program_harness.h"
#include "commandserver/ecf_server_core.h"
#include "commandserver/ecf_server_start.h"
#include "commandserver/ecf_state.h"
#include "editing/dlg_edit.h"
#include "folders/dlg_new_folder.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "shell/dispatch/action_ids.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/frm_main.h"
#include "shell/testing/command_mode_window.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/pump_until.h"
#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"

namespace {

using testsupport::pumpUntil;

// Two archives the real program made, each with the folder \Inbox (id 1)
// holding one document of the same id: "mine" in the one, "theirs" in the
// other.
struct Archives {
  QString mine;
  QString theirs;
  std::string doc;
};

Archives makeArchives() {
  const QString dir = testsupport::makeScratchDir("modalarchives");
  const QString page = dir + "/page.png";
  QImage image(320, 240, QImage::Format_RGB32);
  image.fill(Qt::white);
  EXPECT_TRUE(image.save(page));
  Archives made{dir + "/mine.dat", dir + "/theirs.dat", {}};
  ecftest::Program program;
  auto client = ecftest::connected();
  if (!client->granted()) return made;  // reported; no command would be answered
  for (const auto& [path, name] : {std::pair{made.mine, "mine"}, std::pair{made.theirs, "theirs"}}) {
    EXPECT_EQ(ecftest::ask(*client, "[8](" + path.toStdString() + ")"), "<BOOL>1");
    EXPECT_EQ(ecftest::ask(*client, "[11](\\Inbox)"), "<NUM>1");
    const std::optional<long> id =
        ecftest::number(ecftest::ask(*client, "[43](\\Inbox)(" + page.toStdString() + ")"));
    EXPECT_TRUE(id.has_value());
    const std::string doc = std::to_string(id.value_or(-1));
    if (made.doc.empty()) made.doc = doc;
    EXPECT_EQ(doc, made.doc);  // the same id in both
    EXPECT_EQ(ecftest::ask(*client, "[25](" + doc + ")(" + name + ")"), "<BOOL>1");
  }
  std::string error;
  EXPECT_TRUE(client->SendText("[7]", &error));
  EXPECT_TRUE(program.process().waitForFinished(20000));
  return made;
}

class ModalArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    archives = makeArchives();
    ASSERT_FALSE(archives.doc.empty());
    ASSERT_NO_FATAL_FAILURE(program.start());
    window = program.get();
    ASSERT_EQ(replies({"[9](" + archives.mine.toStdString() + ")", "[11](\\Inbox)"}),
              QStringList({"<BOOL>1", "<NUM>1"}));
  }

  // The replies of a client that sends `commands` to this process's server.
  static QStringList replies(const std::vector<std::string>& commands) {
    QStringList texts;
    for (const std::string& c : commands) texts << QString::fromStdString(c);
    return shelltest::ClientReplies(texts);
  }

  // Runs `action` of the main window; once its dialog `D` is up, a client
  // sends OPENDB of the other archive and the server looks at the queued
  // command a few times before `confirm` fills in the dialog and presses
  // OK. Afterwards the client's command runs, and gets its reply.
  template <typename D>
  void confirmWhileAClientOpensTheOther(std::int16_t action, const std::function<void(D&)>& confirm) {
    std::unique_ptr<testsupport::TestChild> opener;
    bool confirmed = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
      if (dialog == nullptr || opener) return;
      watch.stop();
      opener = std::make_unique<testsupport::TestChild>(
          "ecfclient",
          QStringList{"--timeout", "60000", QString("[9](%1)").arg(archives.theirs)});
      // The command has reached the server (or already ran) ...
      EXPECT_TRUE(pumpUntil([&] {
        return g_nEcfPendingCommands > 0 || g_sOpenDatabase == archives.theirs;
      }));
      // ... and the server had its turns at it.
      int ticks = 0;
      const QMetaObject::Connection counting = QObject::connect(
          &ECF::Server().Timer(), &QTimer::timeout, [&ticks] { ++ticks; });
      EXPECT_TRUE(pumpUntil([&] { return ticks >= 4 || g_sOpenDatabase == archives.theirs; }));
      QObject::disconnect(counting);
      EXPECT_EQ(g_sOpenDatabase, archives.mine) << "the archive changed under the dialog";
      if (QPointer<D> alive = qobject_cast<D*>(QApplication::activeModalWidget())) {
        confirm(*alive);
        if (alive) QTest::mouseClick(alive->OkButton(), Qt::LeftButton);
      }
      confirmed = true;
    });
    watch.start();
    window->Dispatch().Action(action);
    watch.stop();
    ASSERT_TRUE(confirmed);
    ASSERT_TRUE(opener);
    ASSERT_TRUE(pumpUntil([&] { return opener->process().state() == QProcess::NotRunning; }));
    ASSERT_TRUE(opener->waitFinished(1000));
    EXPECT_EQ(opener->lines(), QStringList{"<BOOL>1"});
    EXPECT_EQ(g_sOpenDatabase, archives.theirs);
  }

  std::string inMine(const std::string& command) {
    return replies({"[9](" + archives.mine.toStdString() + ")", command}).value(1).toStdString();
  }
  std::string inTheirs(const std::string& command) {
    return replies({"[9](" + archives.theirs.toStdString() + ")", command}).value(1).toStdString();
  }

  Archives archives;
  shelltest::CommandModeWindow program;
  frmMain* window = nullptr;
};

TEST_F(ModalArchive, DocumentPropertiesLandInTheArchiveTheyWereOpenedOn) {
  folders::MainFolders& f = window->Folders();
  folders::ListView* list = f.lvFolders;
  ASSERT_EQ(list->topLevelItemCount(), 1);
  list->setCurrentItem(list->topLevelItem(0));
  list->topLevelItem(0)->setSelected(true);
  list->setFocus();
  f.m_bListHasFocus = true;
  f.m_bTreeHasFocus = false;
  confirmWhileAClientOpensTheOther<dlgEdit>(shell::kActionProperties, [](dlgEdit& dialog) {
    dialog.ActiveCombo()->setEditText(QStringLiteral("renamed"));
  });
  EXPECT_EQ(inTheirs("[30](" + archives.doc + ")"), "<STR>theirs");
  EXPECT_EQ(inMine("[30](" + archives.doc + ")"), "<STR>renamed");
}

TEST_F(ModalArchive, FolderPropertiesLandInTheArchiveTheyWereOpenedOn) {
  folders::MainFolders& f = window->Folders();
  QTreeWidgetItem* inbox = folders::GetNode(f.tvFolders, 1);
  ASSERT_NE(inbox, nullptr);
  f.tvFolders->setCurrentItem(inbox);
  inbox->setSelected(true);
  f.tvFolders->setFocus();
  f.m_bTreeHasFocus = true;
  f.m_bListHasFocus = false;
  confirmWhileAClientOpensTheOther<dlgNewFolder>(shell::kActionProperties, [](dlgNewFolder& dialog) {
    dialog.ActiveCombo()->setEditText(QStringLiteral("Renamed"));
  });
  EXPECT_EQ(inTheirs("[12](\\Inbox)"), "<NUM>1");
  EXPECT_EQ(inTheirs("[12](\\Renamed)"), "<NUM>-1");
  EXPECT_EQ(inMine("[12](\\Renamed)"), "<NUM>1");
}

TEST_F(ModalArchive, ANewFolderIsMadeInTheArchiveItWasAskedFor) {
  confirmWhileAClientOpensTheOther<dlgNewFolder>(shell::kActionNewFolder, [](dlgNewFolder& dialog) {
    dialog.ActiveCombo()->setEditText(QStringLiteral("Made"));
  });
  EXPECT_EQ(inTheirs("[12](\\Inbox\\Made)"), "<NUM>-1");
  EXPECT_EQ(inTheirs("[12](\\Made)"), "<NUM>-1");
  const std::optional<long> made = ecftest::number(inMine("[12](\\Inbox\\Made)"));
  ASSERT_TRUE(made.has_value());
  EXPECT_GT(*made, 1);
}

// In command mode the archive is the client's to change: keypad + and - on
// the document list rename nothing, in the list or in the archive, and show
// no box.
TEST_F(ModalArchive, KeypadPlusAndMinusRenumberNothing) {
  ASSERT_EQ(inMine("[25](" + archives.doc + ")(doc 01)"), "<BOOL>1");
  ASSERT_EQ(replies({"[11](\\Inbox)"}), QStringList{"<NUM>1"});
  folders::MainFolders& f = window->Folders();
  folders::ListView* list = f.lvFolders;
  ASSERT_EQ(list->topLevelItemCount(), 1);
  folders::ListRow* item = list->topLevelItem(0);
  list->setCurrentItem(item);
  ASSERT_TRUE(item->isSelected());
  const QString shown = item->text(0);
  ASSERT_EQ(shown, QStringLiteral("doc 01"));
  testsupport::MessageBoxAnswerer answerer;
  for (const Qt::Key key : {Qt::Key_Plus, Qt::Key_Minus}) {
    SCOPED_TRACE(key == Qt::Key_Plus ? "keypad +" : "keypad -");
    list->setFocus();
    QTest::keyClick(list, key, Qt::KeypadModifier);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), shown);
    // Asked of the archive on show, which the client leaves open as it is.
    EXPECT_EQ(replies({"[30](" + archives.doc + ")"}), QStringList{"<STR>doc 01"});
    ASSERT_EQ(g_sOpenDatabase, archives.mine);
  }
  for (const auto& box : answerer.boxes()) ADD_FAILURE() << "a box: " << box.text.toStdString();
}

}  // namespace
