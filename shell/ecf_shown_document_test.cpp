// The main window's viewer in visible command mode while a client deletes,
// moves, merges or splits the document it shows, from the document list or
// from the search results: the viewer never keeps showing rows that changed
// under it (a document gone, a page gone from its strip), and the commands
// that edit the shown page follow what it shows.

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commandserver/ecf_program_harness.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/program_state/database_globals.h"
#include "platform/imaging/imaging_control.h"
#include "shell/frm_main.h"
#include "shell/testing/command_mode_window.h"
#include "shell/menus/main_menus.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/pump_until.h"
#include "testsupport/test_environment.h"
#include "viewer/main_viewer.h"

namespace {

using testsupport::pumpUntil;

// An archive the real program made: \Inbox holds the pictures alpha, beta
// and delta and the three-page documents gamma and kappa (pages named
// g1 to g3 and k1 to k3, each page of its own size); \Dest is empty.
struct Made {
  QString path;
  std::map<std::string, std::string> id;  // by name
};

Made makeArchive() {
  const QString dir = testsupport::makeScratchDir("ecfshown");
  Made made{dir + "/Shown.dat", {}};
  ecftest::Program program;
  auto client = ecftest::connected();
  if (!client->granted()) return made;  // reported; no command would be answered
  EXPECT_EQ(ecftest::ask(*client, "[8](" + made.path.toStdString() + ")"), "<BOOL>1");
  EXPECT_EQ(ecftest::ask(*client, "[11](\\Inbox)"), "<NUM>1");
  EXPECT_TRUE(ecftest::number(ecftest::ask(*client, "[11](\\Dest)")).has_value());
  int width = 300;
  for (const char* name : {"alpha", "beta", "delta", "g1", "g2", "g3", "k1", "k2", "k3"}) {
    const QString page = dir + "/" + name + ".png";
    QImage image(width, 400, QImage::Format_RGB32);
    width += 20;
    image.fill(Qt::white);
    QPainter(&image).fillRect(20, 20, 100, 60, Qt::black);
    EXPECT_TRUE(image.save(page));
    const std::optional<long> id =
        ecftest::number(ecftest::ask(*client, "[43](\\Inbox)(" + page.toStdString() + ")"));
    EXPECT_TRUE(id.has_value());
    made.id[name] = std::to_string(id.value_or(-1));
    EXPECT_EQ(ecftest::ask(*client, "[25](" + made.id[name] + ")(" + name + ")"), "<BOOL>1");
  }
  for (const std::string doc : {"gamma", "kappa"}) {
    const std::string first = doc.substr(0, 1);
    for (const char* n : {"1", "2", "3"})
      EXPECT_EQ(ecftest::ask(*client, "[70](4)(" + made.id[first + n] + ")"), "<NUM>0");
    EXPECT_EQ(ecftest::ask(*client, "[70](2)(0)(1)(" + doc + ")"), "<NUM>" + made.id[first + "1"]);
    EXPECT_EQ(ecftest::ask(*client, "[25](" + made.id[first + "1"] + ")(" + doc + ")"), "<BOOL>1");
    made.id[doc] = made.id[first + "1"];
  }
  std::string error;
  EXPECT_TRUE(client->SendText("[7]", &error));
  EXPECT_TRUE(program.process().waitForFinished(20000));
  return made;
}

class EcfShownDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    archive = makeArchive();
    ASSERT_EQ(archive.id.size(), 11u);
    ASSERT_NO_FATAL_FAILURE(program.start());
    window = program.get();
    ASSERT_EQ(replies({"[9](" + archive.path.toStdString() + ")"}), QStringList({"<BOOL>1"}));
  }

  // The replies of a client that sends `commands` to this process's server.
  static QStringList replies(const std::vector<std::string>& commands) {
    QStringList texts;
    for (const std::string& c : commands) texts << QString::fromStdString(c);
    return shelltest::ClientReplies(texts);
  }
  std::string id(const std::string& name) { return archive.id.at(name); }

  // What the viewer shows: the document's id (the strip's head), or -1.
  qint32 shownId() const {
    const viewer::MainViewer& v = window->Viewer();
    if (v.m_bMultiPageView) return v.PageTable.size() > 1 ? v.PageTable[1].nId : -1;
    return v.lMain->ImgHandle() != 0 ? v.m_nShownDocumentId : -1;
  }
  QString pageStatus() const { return window->StatusPanel(3)->text(); }
  // The image commands (rotate, invert, ...) are offered.
  bool imageCommands() const { return window->Menus().Item(QStringLiteral("mi180"))->isEnabled(); }

  Made archive;
  shelltest::CommandModeWindow program;
  frmMain* window = nullptr;
};

TEST_F(EcfShownDocument, TheViewerFollowsWhatTheClientChanged) {
  testsupport::MessageBoxAnswerer answerer;
  const viewer::MainViewer& v = window->Viewer();
  struct Case {
    const char* what;
    std::vector<std::string> show;  // shows the document
    qint32 shown;                   // the document then shown
    std::string change;
    std::function<void()> check;
  };
  const std::vector<Case> cases{
      {"a found picture deleted: nothing of it stays on show",
       {"[77](alpha)(0)"},
       std::stoi(id("alpha")),
       "[64](" + id("alpha") + ")",
       [&] {
         EXPECT_EQ(shownId(), -1);
         EXPECT_FALSE(imageCommands());
       }},
      {"page 2 of a found document deleted: its hits and its three-page strip go",
       {"[77](gamma)(0)"},
       std::stoi(id("gamma")),
       "[64](" + id("g2") + ")",
       [&] {
         EXPECT_EQ(shownId(), -1);
         EXPECT_EQ(v.g_nPageCount, 0);
         EXPECT_EQ(pageStatus(), "");
         EXPECT_FALSE(imageCommands());
       }},
      {"page 2 of a document shown from its folder deleted: two pages on show",
       {"[11](\\Inbox)", "[16](" + id("kappa") + ")(0)"},
       std::stoi(id("kappa")),
       "[64](" + id("k2") + ")",
       [&] {
         EXPECT_EQ(shownId(), std::stoi(id("kappa")));
         ASSERT_EQ(v.g_nPageCount, 2);
         ASSERT_EQ(v.PageTable.size(), 3u);
         EXPECT_EQ(v.PageTable[2].nId, std::stoi(id("k3")));
         for (size_t i = 1; i < v.PageTable.size(); ++i) {
           EXPECT_GT(v.PageTable[i].nWidth, 0);
           EXPECT_GT(v.PageTable[i].nHeight, 0);
         }
         EXPECT_EQ(pageStatus(), "Page 1/2");
         EXPECT_TRUE(imageCommands());
       }},
      {"a shown picture moved out of the folder on show",
       {"[11](\\Inbox)", "[16](" + id("delta") + ")(0)"},
       std::stoi(id("delta")),
       "[21](" + id("delta") + ")(\\Dest)(0)",
       [&] {
         EXPECT_EQ(shownId(), -1);
         EXPECT_FALSE(imageCommands());
       }},
      {"a shown document split: its first page on show as a picture",
       {"[11](\\Inbox)", "[16](" + id("gamma") + ")(0)"},
       std::stoi(id("gamma")),
       "[71](" + id("gamma") + ")",
       [&] {
         EXPECT_FALSE(v.m_bMultiPageView);
         EXPECT_EQ(shownId(), std::stoi(id("gamma")));
         EXPECT_EQ(pageStatus(), "");
         EXPECT_TRUE(imageCommands());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& command : c.show)
      ASSERT_FALSE(replies({command}).value(0).startsWith("<ERR>")) << command;
    ASSERT_EQ(shownId(), c.shown);
    ASSERT_TRUE(imageCommands());
    ASSERT_EQ(replies({c.change}), QStringList{"<BOOL>1"});
    c.check();
  }
  for (const auto& box : answerer.boxes()) ADD_FAILURE() << "a box: " << box.text.toStdString();
}

}  // namespace
