// Showing a document whose sub database another program holds (the sqlite3
// command in a child process, inside BEGIN EXCLUSIVE): the window waits for
// it once, however many pages, keeps painting meanwhile, then says why
// nothing is shown; the log names the lock. Once the hold ends the next
// showing shows the document.

#include <QLabel>
#include <QRegularExpression>
#include <atomic>
#include <chrono>
#include <thread>

#include "database/dao_session.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/lock_wait.h"
#include "platform/ui/lock_wait_pump.h"
#include "testsupport/other_program_hold.h"
#include "viewer/testing/viewer_fixture.h"

namespace viewertest {
namespace {

const QString kUnavailable = QStringLiteral(
    "This document cannot be shown now. Another program is using the database. Please try again "
    "later.");

class HeldSubDatabase : public ViewerFixture {
 protected:
  void SetUp() override {
    saved_ = dao::lockWaitBounds();
    // Short, so the tests stay quick; a page each would still add up.
    dao::setLockWaitBounds({.readMs = 500, .writeMs = 10000});
    ViewerFixture::SetUp();
  }
  void TearDown() override {
    ViewerFixture::TearDown();
    DAOImpl::DBClosePicbase();
    g_dbMain = dao::Database();
    g_sOpenDatabase.clear();
    dao::setLockWaitHook({});
    dao::setLockWaitBounds(saved_);
  }
  // The pictures come through the program's own loader, over the session.
  void configure(viewer::MainViewerNeighbours& n) override {
    g_dbMain = archive->main();
    g_sOpenDatabase = archive->mainPath();
    n.pictures = &session;
  }
  // Counts the waits for a lock that begin.
  void countWaits() {
    dao::setLockWaitHook([this](dao::LockWaitPhase phase) {
      if (phase == dao::LockWaitPhase::Started) ++waits;
    });
  }
  std::vector<qint32> fivePages(bool sizesStored) {
    std::vector<QByteArray> pages;
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < 5; ++i) {
      pages.push_back(encodePage(500 + 10 * i, 700, 24));
      sizes.emplace_back(500 + 10 * i, 700);
    }
    return archive->addMultipage(pages, sizesStored, sizes);
  }
  bool saysUnavailable() const {
    return viewer->lblUnavailable && !viewer->lblUnavailable->isHidden() &&
           viewer->lblUnavailable->text() == kUnavailable;
  }
  int linesWith(const QString& text) const { return int(log.text().count(text)); }

  SessionPictures session;
  std::atomic<int> waits{0};

 private:
  dao::LockWaitBounds saved_;
};

TEST_F(HeldSubDatabase, ADocumentWaitsOnceThenSaysWhyAndIsShownOnceTheHoldEnds) {
  struct Case {
    const char* name;
    const char* prefix;
    bool multipage;
    bool sizesStored;  // unstored sizes are measured first: every page read
  };
  const Case cases[] = {{"picture", "PK", false, false},
                        {"five pages to measure", "MK", true, false},
                        {"five measured pages", "MK", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const qint32 id = c.multipage ? fivePages(c.sizesStored)[0]
                                  : archive->addPicture(encodePage(400, 300, 24));
    viewer->DeInitViewer();
    DAOImpl::DBClosePicbase();
    User::EmptyLogFile();
    waits = 0;
    countWaits();
    {
      testsupport::OtherProgramHold other(archive->subPath());
      ASSERT_TRUE(other.held()) << other.output().toStdString();
      show(c.prefix, id);
      EXPECT_EQ(waits, 1);
      EXPECT_TRUE(saysUnavailable());
      EXPECT_EQ(viewer->lMain->ImgHandle(), 0);
      EXPECT_EQ(viewer->PageTable.size(), 1u);
      EXPECT_EQ(viewer->m_nShownDocumentId, -1);
      EXPECT_EQ(viewer->g_nPageCount, 0);
      // One read failed and named the lock; no page after it was read.
      EXPECT_EQ(linesWith("could not be loaded"), 1) << log.text().toStdString();
      EXPECT_EQ(linesWith("could not be loaded: Could not update; currently locked. (3218) "
                          "Another program holds its sub database."),
                1)
          << log.text().toStdString();
      EXPECT_EQ(linesWith("(3420)"), 0) << log.text().toStdString();
      EXPECT_EQ(linesWith(QString("Document [%1] cannot be shown now").arg(id)), 1);
      // Showing it again while held waits once more, no longer.
      waits = 0;
      show(c.prefix, id);
      EXPECT_EQ(waits, 1);
      EXPECT_TRUE(saysUnavailable());
    }
    // The hold is over: the next showing shows it, and the message goes.
    waits = 0;
    show(c.prefix, id);
    EXPECT_EQ(waits, 0);
    EXPECT_FALSE(viewer->lblUnavailable->isVisible());
    EXPECT_NE(viewer->lMain->ImgHandle(), 0);
    if (c.multipage) {
      EXPECT_EQ(viewer->g_nPageCount, 5);
      EXPECT_EQ(viewer->PageTable.at(1).nId, id);
      EXPECT_GE(loadedPages(), 1);
      for (const int page : pagesWithControls()) EXPECT_NE(controlOfPage(page)->ImgHandle(), 0);
    } else {
      EXPECT_EQ(viewer->m_nShownDocumentId, id);
      EXPECT_FALSE(viewer->lMain->isHidden());
    }
  }
}

// The hold begins after the document was shown: the first page scrolled
// into view waits once, and the showing is then given up with the same
// message; no other page is read meanwhile.
TEST_F(HeldSubDatabase, APageScrolledIntoViewWhileHeldGivesTheShowingUp) {
  const std::vector<qint32> ids = fivePages(true);
  show("MK", ids[0]);
  ASSERT_EQ(viewer->g_nPageCount, 5);
  ASSERT_TRUE(controlOfPage(5) == nullptr) << "page 5 is in view from the start";
  User::EmptyLogFile();
  countWaits();
  {
    testsupport::OtherProgramHold other(archive->subPath());
    ASSERT_TRUE(other.held()) << other.output().toStdString();
    viewer->JumpToPage(5);
    EXPECT_EQ(waits, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saysUnavailable(); }, 10000));
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(viewer->PageTable.size(), 1u);
    EXPECT_EQ(linesWith("could not be loaded"), 1) << log.text().toStdString();
    EXPECT_EQ(linesWith("(3420)"), 0);
  }
  show("MK", ids[0]);
  EXPECT_EQ(viewer->g_nPageCount, 5);
  EXPECT_FALSE(viewer->lblUnavailable->isVisible());
}

// With the program's pump installed, the window paints while the showing
// waits (a repaint asked for from elsewhere, as another window moving over
// it asks), and the message follows.
TEST_F(HeldSubDatabase, TheWindowPaintsWhileTheShowingWaits) {
  dao::setLockWaitBounds({.readMs = 1500, .writeMs = 10000});
  ui::InstallLockWaitPump();
  const qint32 id = fivePages(false)[0];
  std::atomic<int> paintsWhileWaiting{0};
  struct PaintCounter : QObject {
    std::atomic<int>& count;
    explicit PaintCounter(std::atomic<int>& c) : count(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint && dao::lockWaitActive()) ++count;
      return false;
    }
  } counter(paintsWhileWaiting);
  window->installEventFilter(&counter);
  testsupport::OtherProgramHold other(archive->subPath());
  ASSERT_TRUE(other.held()) << other.output().toStdString();
  std::atomic<bool> done{false};
  QWidget* target = window.get();
  std::thread repaints([&] {
    while (!done) {
      QMetaObject::invokeMethod(target, [target] { target->update(); }, Qt::QueuedConnection);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  show("MK", id);
  done = true;
  repaints.join();
  window->removeEventFilter(&counter);
  EXPECT_GT(paintsWhileWaiting, 0);
  EXPECT_TRUE(saysUnavailable());
}

}  // namespace
}  // namespace viewertest
