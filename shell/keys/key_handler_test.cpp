#include "shell/keys/key_handler.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "testsupport/test_environment.h"

namespace shell {
namespace {

// A list that records the keys that reach it.
class RecordingList : public QListWidget {
 public:
  using QListWidget::QListWidget;
  QList<int> keys;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    keys << event->key();
    QListWidget::keyPressEvent(event);
  }
};

class Keys : public testing::Test {
 protected:
  void SetUp() override {
    g_bOccupied = false;
    g_bEcfMode = false;
    g_sOpenDatabase = testsupport::makeScratchDir("keys") + "/Archive.dat";
    QFile file(g_sOpenDatabase);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    window_ = std::make_unique<QWidget>();
    list_ = new RecordingList(window_.get());
    list_->addItems({"one", "two", "three"});
    tree_ = new QTreeWidget(window_.get());
    container_ = new QWidget(window_.get());
    container_->setFocusPolicy(Qt::StrongFocus);
    viewport_ = new QWidget(container_);
    viewport_->setFocusPolicy(Qt::StrongFocus);
    KeyHooks hooks;
    hooks.ActiveList = [this] { return list_; };
    hooks.picContainer = container_;
    hooks.picViewPort = viewport_;
    hooks.tvFolders = tree_;
    hooks.VerticalBarVisible = [] { return true; };
    hooks.StartScanSession = [this] { calls_ << "scan"; };
    hooks.ChangeAllDocNrs = [this](int step) { calls_ << QString("docnrs %1").arg(step); };
    hooks.Action = [this](std::int16_t id) { calls_ << QString("action %1").arg(id); };
    hooks.Scroll = [this](int bar, bool page, bool forward) {
      calls_ << QString("scroll %1 %2 %3").arg(bar).arg(page).arg(forward);
    };
    handler_ = std::make_unique<KeyHandler>(hooks);
    for (QWidget* w : {window_.get(), static_cast<QWidget*>(list_), static_cast<QWidget*>(tree_),
                       container_, viewport_}) {
      handler_->Watch(w);
    }
    window_->show();
    QApplication::setActiveWindow(window_.get());
  }
  void TearDown() override {
    g_bOccupied = false;
    g_sOpenDatabase.clear();
  }

  std::unique_ptr<QWidget> window_;
  RecordingList* list_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QWidget* container_ = nullptr;
  QWidget* viewport_ = nullptr;
  std::unique_ptr<KeyHandler> handler_;
  QStringList calls_;
};

TEST_F(Keys, TabCyclesToVisibleEnabledTargetsOnly) {
  list_->setFocus();
  struct Step {
    QWidget* from;
    QWidget* to;
  } steps[] = {{list_, container_}, {viewport_, tree_}, {tree_, list_}, {container_, container_}};
  for (const auto& s : steps) {
    s.from->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), s.from);
    QTest::keyClick(s.from, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), s.to);
  }
  tree_->setEnabled(false);
  viewport_->setFocus();
  QTest::keyClick(viewport_, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), viewport_);
  tree_->setEnabled(true);
  tree_->hide();
  QTest::keyClick(viewport_, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), viewport_);
  EXPECT_TRUE(list_->keys.isEmpty());  // the widgets never saw Tab
}

TEST_F(Keys, ConsumedKeysNeverReachTheWidget) {
  list_->setFocus();
  QTest::keyClick(list_, Qt::Key_Space);
  QTest::keyClick(list_, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(list_, Qt::Key_Plus, Qt::KeypadModifier);
  QTest::keyClick(list_, Qt::Key_Down);
  EXPECT_EQ(calls_, QStringList({"scan", "docnrs 1"}));
  list_->keys.removeAll(Qt::Key_Control);
  EXPECT_EQ(list_->keys, QList<int>({Qt::Key_Down}));
}

TEST_F(Keys, NothingWhileBusyOrWithoutTheDatabaseFile) {
  for (int round = 0; round < 2; ++round) {
    if (round == 0) g_bOccupied = true;
    if (round == 1) {
      g_bOccupied = false;
      QFile::remove(g_sOpenDatabase);
    }
    list_->keys.clear();
    list_->setFocus();
    QTest::keyClick(list_, Qt::Key_Space);
    QTest::keyClick(list_, Qt::Key_Tab);
    EXPECT_TRUE(calls_.isEmpty()) << round;
    EXPECT_EQ(QApplication::focusWidget(), list_) << round;
    EXPECT_EQ(list_->keys, QList<int>({Qt::Key_Space})) << round;  // passed on
  }
}

TEST_F(Keys, ViewportZoomsAndScrolls) {
  viewport_->setFocus();
  QTest::keyClick(viewport_, Qt::Key_Plus, Qt::ControlModifier);
  QTest::keyClick(viewport_, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
  QTest::keyClick(viewport_, Qt::Key_PageDown);
  QTest::keyClick(viewport_, Qt::Key_Left);
  EXPECT_EQ(calls_, QStringList({"action 30", "action 31", "scroll 1 1 1", "scroll 0 0 0"}));
  calls_.clear();
  viewport_->hide();
  container_->setFocus();
  QTest::keyClick(container_, Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_TRUE(calls_.isEmpty());
}

}  // namespace
}  // namespace shell
