// Keys pressed on the viewer's page controls (the single page and a page of
// the strip) reach the key handler as the viewport's keys do: the real
// viewer over a real archive, the real key handler with recording
// operations, wired to each other as the main window wires them, and real
// key events sent into the page controls.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "shell/keys/key_handler.h"
#include "viewer/testing/edit_fixture.h"

namespace shell {
namespace {

class PageKeys : public viewertest::EditFixture {
 protected:
  void configure(viewer::MainViewerNeighbours& n) override {
    EditFixture::configure(n);
    n.handleKeyDown = [this](int qtKey, Qt::KeyboardModifiers modifiers) {
      if (handler) handler->HandlePageKey(qtKey, modifiers);
    };
  }
  void SetUp() override {
    EditFixture::SetUp();
    if (HasFatalFailure()) return;
    g_bOccupied = false;
    g_bEcfMode = false;
    g_sOpenDatabase = archive->mainPath();
    documents = new QListWidget(window.get());
    documents->setGeometry(610, 140, 80, 100);
    documents->addItems({"one", "two"});
    tree = new QTreeWidget(window.get());
    tree->setGeometry(610, 250, 80, 100);
    documents->show();
    tree->show();
    KeyHooks hooks;
    hooks.ActiveList = [this]() -> QWidget* { return documents; };
    hooks.picContainer = container;
    hooks.picViewPort = viewer->picViewPort;
    hooks.tvFolders = tree;
    hooks.VerticalBarVisible = [] { return true; };
    const auto record = [this](const char* name) { return [this, name] { calls << name; }; };
    hooks.ChangeAllDocNrs = [this](int step) { calls << QString("docnrs %1").arg(step); };
    hooks.SelectAllItems = record("select all");
    hooks.OcrDocuments = record("ocr");
    hooks.StartScanSession = record("scan");
    hooks.DeleteSelection = record("delete");
    hooks.ShowHelp = record("help");
    hooks.EditProperties = record("properties");
    hooks.SearchDocuments = record("search");
    hooks.PrintDocuments = record("print");
    hooks.OpenListItem = record("open");
    hooks.DisplayContent = record("content");
    hooks.Action = [this](std::int16_t id) { calls << QString("action %1").arg(id); };
    hooks.Scroll = [this](int bar, bool page, bool forward) {
      calls << QString("scroll %1 %2 %3").arg(bar).arg(page).arg(forward);
    };
    handler = std::make_unique<KeyHandler>(hooks);
    for (QWidget* w : {window.get(), static_cast<QWidget*>(documents),
                       static_cast<QWidget*>(tree), container, viewer->picViewPort})
      handler->Watch(w);
  }
  void TearDown() override {
    handler.reset();
    g_sOpenDatabase.clear();
    EditFixture::TearDown();
  }

  static void click(QWidget* w, Qt::MouseButton button) {
    const QPoint at(20, 20);
    QTest::mousePress(w, button, {}, at);
    QTest::mouseRelease(w, button, {}, at);
  }

  QListWidget* documents = nullptr;
  QTreeWidget* tree = nullptr;
  std::unique_ptr<KeyHandler> handler;
  QStringList calls;
};

// A key as the test presses it: a Qt key with modifiers, or a character
// typed as it is (the key and its text from the character).
struct Key {
  Key(Qt::Key k, Qt::KeyboardModifiers m = {}) : key(k), modifiers(m) {}
  Key(char c) : character(c) {}
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers;
  char character = 0;
  void press(QWidget* w) const {
    if (character != 0)
      QTest::keyClick(w, character);
    else
      QTest::keyClick(w, key, modifiers);
  }
};

struct Case {
  const char* what;
  Key key;
  QStringList calls;
  bool toTree = false;  // the focus goes to the folder tree
};

// Every key of the key table, with the effect it has on the viewport of an
// archive that may be changed, and keys the table has no use for there.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"Tab", {Qt::Key_Tab}, {}, true},
      {"Shift+Tab", {Qt::Key_Backtab, Qt::ShiftModifier}, {}, true},
      {"keypad +", {Qt::Key_Plus, Qt::KeypadModifier}, {"docnrs 1"}},
      {"keypad -", {Qt::Key_Minus, Qt::KeypadModifier}, {"docnrs -1"}},
      {"Ctrl+A", {Qt::Key_A, Qt::ControlModifier}, {"select all"}},
      {"Ctrl+Z", {Qt::Key_Z, Qt::ControlModifier}, {}},
      {"Ctrl+O", {Qt::Key_O, Qt::ControlModifier}, {"ocr"}},
      {"Space", {Qt::Key_Space}, {"scan"}},
      {"Delete", {Qt::Key_Delete}, {"delete"}},
      {"F1", {Qt::Key_F1}, {"help"}},
      {"Ctrl+E", {Qt::Key_E, Qt::ControlModifier}, {"properties"}},
      {"Ctrl+F", {Qt::Key_F, Qt::ControlModifier}, {"search"}},
      {"Ctrl+P", {Qt::Key_P, Qt::ControlModifier}, {"print"}},
      {"Enter", {Qt::Key_Return}, {}},
      {"keypad Enter", {Qt::Key_Enter, Qt::KeypadModifier}, {}},
      {"Ctrl+Shift+O", {Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier}, {"content"}},
      {"Ctrl++", {Qt::Key_Plus, Qt::ControlModifier}, {"action 30"}},
      {"Ctrl+=", {Qt::Key_Equal, Qt::ControlModifier}, {"action 30"}},
      {"Ctrl+keypad +", {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier}, {"action 30"}},
      {"Ctrl+-", {Qt::Key_Minus, Qt::ControlModifier}, {"action 31"}},
      {"Ctrl+keypad -", {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier}, {"action 31"}},
      {"Page Up", {Qt::Key_PageUp}, {"scroll 1 1 0"}},
      {"Page Down", {Qt::Key_PageDown}, {"scroll 1 1 1"}},
      {"Up", {Qt::Key_Up}, {"scroll 1 0 0"}},
      {"Down", {Qt::Key_Down}, {"scroll 1 0 1"}},
      {"Left", {Qt::Key_Left}, {"scroll 0 0 0"}},
      {"Right", {Qt::Key_Right}, {"scroll 0 0 1"}},
      {"Ctrl+Down", {Qt::Key_Down, Qt::ControlModifier}, {}},
      // Characters whose Qt key numbers are the key table's codes of other
      // keys (Delete, Page Up, Page Down, the arrows), and other printables.
      {".", {'.'}, {}},
      {"!", {'!'}, {}},
      {"\"", {'"'}, {}},
      {"%", {'%'}, {}},
      {"&", {'&'}, {}},
      {"'", {'\''}, {}},
      {"(", {'('}, {}},
      {")", {')'}, {}},
      {"+", {'+'}, {}},
      {"-", {'-'}, {}},
      {"=", {'='}, {}},
      {"_", {'_'}, {}},
      {"*", {'*'}, {}},
      {"/", {'/'}, {}},
      {",", {','}, {}},
      {"a", {'a'}, {}},
      {"e", {'e'}, {}},
      {"f", {'f'}, {}},
      {"o", {'o'}, {}},
      {"p", {'p'}, {}},
      {"z", {'z'}, {}},
      {"A", {'A'}, {}},
      {"0", {'0'}, {}},
      {"9", {'9'}, {}},
      {"keypad 7", {Qt::Key_7, Qt::KeypadModifier}, {}},
      {"keypad .", {Qt::Key_Period, Qt::KeypadModifier}, {}},
      {"keypad *", {Qt::Key_Asterisk, Qt::KeypadModifier}, {}},
      {"Escape", {Qt::Key_Escape}, {}},
      {"Home", {Qt::Key_Home}, {}},
      {"End", {Qt::Key_End}, {}},
      {"Backspace", {Qt::Key_Backspace}, {}},
  };
  return all;
}

// Where a key is pressed: the viewport after a left click on the page (the
// reference), or the page control itself after its pop-up, which leaves it
// the focus.
enum class Place { ViewportAfterClick, Page };

TEST_F(PageKeys, AKeyOnThePageDoesWhatItDoesOnTheViewport) {
  const qint32 single = archive->addPicture(viewertest::encodePage(400, 300, 24));
  const std::vector<qint32> strip = archive->addMultipage(
      {viewertest::encodePage(400, 300, 8), viewertest::encodePage(400, 300, 8)}, true,
      {{400, 300}, {400, 300}});
  const struct {
    const char* what;
    QString prefix;
    qint32 id;
  } documents[] = {{"a single page", "PK", single}, {"a page of the strip", "MK", strip[0]}};
  for (const auto& d : documents) {
    show(d.prefix, d.id);
    imaging::ImagingControl* page = viewer->m_bMultiPageView ? controlOfPage(1) : viewer->lMain;
    ASSERT_NE(page, nullptr) << d.what;
    ASSERT_TRUE(page->isVisible()) << d.what;
    for (const Place place : {Place::ViewportAfterClick, Place::Page}) {
      for (const Case& c : cases()) {
        SCOPED_TRACE(testing::Message()
                     << d.what << (place == Place::Page ? ", on the page: " : ", on the viewport: ")
                     << c.what);
        QApplication::setActiveWindow(window.get());
        QWidget* target = nullptr;
        if (place == Place::ViewportAfterClick) {
          click(page, Qt::LeftButton);
          target = viewer->picViewPort;
        } else {
          const int before = popUps;
          click(page, Qt::RightButton);
          ASSERT_EQ(popUps, before + 1);
          target = page;
        }
        // A page of the strip hands its focus to the viewport; its keys still
        // come to it when a child of its (a memo) passes them on.
        QWidget* focused = target->focusProxy() ? target->focusProxy() : target;
        ASSERT_EQ(QApplication::focusWidget(), focused);
        calls.clear();
        c.key.press(target);
        EXPECT_EQ(calls.join(", ").toStdString(), c.calls.join(", ").toStdString());
        EXPECT_EQ(tree->hasFocus(), c.toTree);
      }
    }
  }
}

}  // namespace
}  // namespace shell
