/*
 * Sends simulated key presses through a KeyHandler watching a small window, and checks which
 * operations ran, which keys still reached the widgets and where the focus ended. The fixture's
 * hooks append a text to calls_, while the recording list keeps what got past the filter. Busy
 * flag, mode and database path are globals that the handler reads at each key, so SetUp gives them
 * known values and a real file. Hooks left unset, such as the one for a read-only database, answer
 * false, so editing keys work here unless a test changes the state.
 */
#include "shell/keys/key_handler.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTimer>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <utility>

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
    // Noted before the base class acts, so a key the list then ignores is recorded too.
    keys << event->key();
    QListWidget::keyPressEvent(event);
  }
};

// Counts the key presses that reach a widget's other event filters.
class KeyCounter : public QObject {
 public:
  QList<int> keys;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) keys << static_cast<QKeyEvent*>(event)->key();
    // False lets the key go on to the remaining filters and the widget, so counting does not alter
    // the outcome.
    return false;
  }
};

class Keys : public testing::Test {
 protected:
  void SetUp() override {
    g_bOccupied = false;
    g_bEcfMode = false;
    g_sOpenDatabase = testsupport::makeScratchDir("keys") + "/Archive.dat";
    // Opening for writing creates the empty file; its existence is enough, as the handler does not
    // read it for a decision.
    QFile file(g_sOpenDatabase);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    window_ = std::make_unique<QWidget>();
    list_ = new RecordingList(window_.get());
    list_->addItems({"one", "two", "three"});
    tree_ = new QTreeWidget(window_.get());
    container_ = new QWidget(window_.get());
    container_->setFocusPolicy(Qt::StrongFocus);
    // The viewport sits inside the container, and both sit in the window. All are watched, so a
    // key the viewport ignores passes further watched widgets on its way up, where it must not be
    // handled again.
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
    // Builds a hook that notes its name and then runs during_. It reads during_ through `this` at
    // the time of the call, so a test can change the side effect after the handler has received
    // its hooks.
    const auto operation = [this](const char* name) {
      return [this, name] {
        calls_ << name;
        if (during_) during_();
      };
    };
    hooks.OpenListItem = operation("open");
    hooks.ShowHelp = operation("help");
    hooks.EditProperties = operation("properties");
    hooks.SearchDocuments = operation("search");
    hooks.PrintDocuments = operation("print");
    hooks.DeleteSelection = operation("delete");
    hooks.OcrDocuments = operation("ocr");
    hooks.DisplayContent = operation("content");
    hooks.SelectAllItems = operation("select all");
    handler_ = std::make_unique<KeyHandler>(hooks);
    for (QWidget* w : {window_.get(), static_cast<QWidget*>(list_), static_cast<QWidget*>(tree_),
                       container_, viewport_}) {
      handler_->Watch(w);
    }
    window_->show();
    // QApplication::focusWidget answers for the active window, and both the handler and the tests
    // depend on it.
    QApplication::setActiveWindow(window_.get());
  }
  void TearDown() override {
    // These globals outlive the fixture, so a busy flag or path left behind would leak into the
    // next test.
    g_bOccupied = false;
    g_sOpenDatabase.clear();
  }

  std::unique_ptr<QWidget> window_;
  RecordingList* list_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QWidget* container_ = nullptr;
  QWidget* viewport_ = nullptr;
  // Declared after window_ and therefore destroyed before it: the handler takes its filters off
  // widgets that still exist.
  std::unique_ptr<KeyHandler> handler_;
  QStringList calls_;
  std::function<void()> during_;  // what an operation does besides being called
};

TEST_F(Keys, TabCyclesToVisibleEnabledTargetsOnly) {
  list_->setFocus();
  // The pairs mirror TabTarget. The container has no successor there, so it is its own target and
  // keeps the focus.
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
  // With the tree disabled, cycleFocus returns without moving the focus, yet the filter still eats
  // the Tab. The tree is enabled again before it is hidden, so that each condition is tested
  // alone.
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
  // Space and keypad plus run an operation. Ctrl+Z is consumed without one, so it shows in neither
  // record. Down has a rule only on the viewport, so the list receives it.
  QTest::keyClick(list_, Qt::Key_Space);
  QTest::keyClick(list_, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(list_, Qt::Key_Plus, Qt::KeypadModifier);
  QTest::keyClick(list_, Qt::Key_Down);
  EXPECT_EQ(calls_, QStringList({"scan", "docnrs 1"}));
  // QTest also sends a press of the Control key itself for the modifier; no rule knows it, so it
  // reaches the list.
  list_->keys.removeAll(Qt::Key_Control);
  EXPECT_EQ(list_->keys, QList<int>({Qt::Key_Down}));
}

TEST_F(Keys, NothingWhileBusyOrWithoutTheDatabaseFile) {
  for (int round = 0; round < 2; ++round) {
    if (round == 0) g_bOccupied = true;
    // The busy flag is cleared first, so that the missing file is the only reason left in the
    // second round.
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
    // Space has neither effect nor consumption here and goes through, whereas Tab is eaten even
    // though no focus change follows.
    EXPECT_EQ(list_->keys, QList<int>({Qt::Key_Space})) << round;  // passed on
  }
}

TEST_F(Keys, ViewportZoomsAndScrolls) {
  viewport_->setFocus();
  QTest::keyClick(viewport_, Qt::Key_Plus, Qt::ControlModifier);
  QTest::keyClick(viewport_, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
  QTest::keyClick(viewport_, Qt::Key_PageDown);
  QTest::keyClick(viewport_, Qt::Key_Left);
  // The scroll numbers are bar, page and forward: Page Down with a visible vertical bar gives 1 1
  // 1, Left gives 0 0 0.
  EXPECT_EQ(calls_, QStringList({"action 30", "action 31", "scroll 1 1 1", "scroll 0 0 0"}));
  calls_.clear();
  // Zooming works from any focus but needs a visible viewport, so the container's Ctrl+plus now
  // does nothing.
  viewport_->hide();
  container_->setFocus();
  QTest::keyClick(container_, Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_TRUE(calls_.isEmpty());
}

// One key press runs its operation once, whatever the operation does to the
// focus: a box shown and closed, or a program waited for, after which the
// focus is given back to the list. Neither the list's own handling of the
// key (the folders part opens the current item on Enter as well), nor the
// list itself, nor the watched window runs it again.
TEST_F(Keys, AKeyRunsItsOperationOnceWhateverItDoesToTheFocus) {
  KeyCounter ownHandling;
  // Qt calls the filter installed last first. Taking the handler off and adding it again puts it
  // ahead of the counter, which then sees only keys the handler let through.
  handler_->Unwatch(list_);
  list_->installEventFilter(&ownHandling);  // before the handler's, as the folders part's
  handler_->Watch(list_);
  // Return, F1 and Ctrl+A are not marked consumed by the rules; they are eaten only because their
  // operation ran, which is the case most at risk of a second run.
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* operation;
  } cases[] = {
      {Qt::Key_Return, Qt::NoModifier, "open"},
      {Qt::Key_Enter, Qt::KeypadModifier, "open"},
      {Qt::Key_F1, Qt::NoModifier, "help"},
      {Qt::Key_E, Qt::ControlModifier, "properties"},
      {Qt::Key_F, Qt::ControlModifier, "search"},
      {Qt::Key_P, Qt::ControlModifier, "print"},
      {Qt::Key_Delete, Qt::NoModifier, "delete"},
      {Qt::Key_Space, Qt::NoModifier, "scan"},
      {Qt::Key_O, Qt::ControlModifier, "ocr"},
      {Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier, "content"},
      {Qt::Key_A, Qt::ControlModifier, "select all"},
  };
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"the focus stays", nullptr},
      {"a box takes the focus and gives it back",
       [this] {
         QDialog box(window_.get());
         // The timer fires inside the loop of exec and closes the box; without it exec would wait
         // for a user.
         QTimer::singleShot(0, &box, &QDialog::accept);
         box.exec();
         QApplication::setActiveWindow(window_.get());
         list_->setFocus();
       }},
      {"a window takes the focus and keeps it", [this] { tree_->setFocus(); }},
  };
  for (const auto& [way, during] : ways) {
    during_ = during;
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << way << ": " << c.operation << " by key " << c.key);
      QApplication::setActiveWindow(window_.get());
      list_->setFocus();
      ASSERT_EQ(QApplication::focusWidget(), list_);
      calls_.clear();
      list_->keys.clear();
      ownHandling.keys.clear();
      QTest::keyClick(list_, c.key, c.modifiers);
      // Events posted during the operation are delivered before the counts are compared, so a late
      // second run would show.
      QCoreApplication::processEvents();
      EXPECT_EQ(calls_, QStringList{c.operation});
      // Looks for the key itself rather than an empty list, since presses of the modifier keys do
      // get through.
      EXPECT_FALSE(list_->keys.contains(c.key));
      EXPECT_FALSE(ownHandling.keys.contains(c.key));
    }
  }
}

}  // namespace
}  // namespace shell
