// The windows a client's work opens in command mode: a hidden program shows
// none of them and leaves the user's window active; a shown program shows
// them without activating them, and activates no window of its own for the
// work. The whole main window as the program builds it, driven by a real
// client through the real channel. (The offscreen platform activates every
// window it shows; that a window shown without activation leaves the focus
// where it is under a real window manager is the work-window rule's test.)

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <memory>

#include "commandserver/ecf_state.h"
#include "database/session_test_support.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_holder.h"
#include "platform/ocr/text_pages.h"
#include "platform/ui/work_windows.h"
#include "shell/frm_main.h"
#include "shell/testing/command_mode_window.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/pump_until.h"
#include "testsupport/test_environment.h"

namespace {

using testsupport::pumpUntil;

// Every window of the program that comes up, as it comes up, and every
// activation of the main window and loss of it by the user's window.
class WindowWatch : public QObject {
 public:
  WindowWatch(const QWidget* main, const QWidget* user) : main_(main), user_(user) {
    qApp->installEventFilter(this);
  }
  ~WindowWatch() override { qApp->removeEventFilter(this); }

  struct Shown {
    QString name;
    bool withoutActivating;
  };
  QList<Shown> shown;
  int mainActivations = 0;
  int userDeactivations = 0;

  QStringList names() const {
    QStringList out;
    for (const Shown& s : shown) out << s.name;
    return out;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w == nullptr || !w->isWindow()) return false;
    if (event->type() == QEvent::Show && w != user_) {
      // What the platform reads as it maps the window: the widget's
      // attribute reaches it only where the widget makes its native window.
      const QWindow* native = w->windowHandle();
      shown.append({w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                              : w->objectName(),
                    native && native->property("_q_showWithoutActivating").toBool()});
    } else if (event->type() == QEvent::WindowActivate && w == main_) {
      ++mainActivations;
    } else if (event->type() == QEvent::WindowDeactivate && w == user_) {
      ++userDeactivations;
    }
    return false;
  }

 private:
  const QWidget* main_;
  const QWidget* user_;
};

class EcfWorkWindowsInProgram : public ::testing::Test {
 protected:
  // The conversion component, as the installer registers it: a new
  // archive is made through it.
  void SetUp() override { sessiontest::registerComponent(); }
  void TearDown() override {
    program_.reset();
    ui::SetWorkWindowRule({});
  }

  // The program in command mode, started as its switches start it.
  void start(bool hidden) {
    program_ = std::make_unique<shelltest::CommandModeWindow>();
    program_->start(hidden);
  }

  // The user's window, in front and active.
  void userWindow() {
    editor_.setWindowTitle(QStringLiteral("Editor"));
    editor_.show();
    editor_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor_));
  }

  // The replies of a client that sends `commands`.
  static QStringList send(const QStringList& commands) {
    return shelltest::ClientReplies(commands, 240000);
  }

  // The number of a "<NUM>" reply, 0 for any other.
  static int number(const QString& reply) {
    return reply.startsWith(QStringLiteral("<NUM>")) ? reply.mid(5).toInt() : 0;
  }

  // A client's work that opens each kind of work window: an import (the
  // progress window), a recognition (the library's window), a search that
  // is not silent (its message), a scan (the scanner's window) and a
  // folder's delete (the progress window).
  void clientWork() {
    // A box would be the program asking the user something: none is
    // expected, and one must not hold the test.
    testsupport::MessageBoxAnswerer boxes;
    const QString dir = testsupport::makeScratchDir("ecfwork");
    const QString pages = dir + QStringLiteral("/five.tif");
    for (int i = 0; i < 5; ++i) {
      imaging::ImageHolder holder;
      holder.ImgCreate(120 + i * 8, 80, 1);
      ASSERT_EQ(holder.ImgSave(pages, imaging::kFormatTiffFile, 1, 0, 1), 0);
    }
    const QString text = dir + QStringLiteral("/text.png");
    ASSERT_TRUE(textpages::render(textpages::englishSample(), 300, 210, 60).save(text));

    QStringList replies =
        send({QStringLiteral("[8](%1/Archive.dat)").arg(dir), QStringLiteral("[43](\\Inbox\\)(%1)").arg(pages),
              QStringLiteral("[43](\\Inbox\\)(%1)").arg(text)});
    ASSERT_EQ(replies.size(), 3) << replies.join('|').toStdString();
    EXPECT_EQ(replies[0], QStringLiteral("<BOOL>1"));
    EXPECT_GT(number(replies[1]), 0) << replies[1].toStdString();
    const int page = number(replies[2]);
    ASSERT_GT(page, 0) << replies[2].toStdString();

    replies = send({QStringLiteral("[62](1)(%1)").arg(page), QStringLiteral("[62](16)(%1)").arg(page),
                    QStringLiteral("[77](Hello)(0)"), QStringLiteral("[39](75)"),
                    QStringLiteral("[41](\\Scans\\)(Page)"), QStringLiteral("[12](\\Inbox\\)")});
    ASSERT_EQ(replies.size(), 6) << replies.join('|').toStdString();
    EXPECT_EQ(replies[0], QStringLiteral("<BOOL>1"));
    EXPECT_EQ(replies[1], QStringLiteral("<BOOL>1"));  // recognised
    EXPECT_EQ(replies[2], QStringLiteral("<BOOL>1"));
    EXPECT_EQ(replies[4], QStringLiteral("<NUM>1"));
    const int inbox = number(replies[5]);
    ASSERT_GT(inbox, 0) << replies[5].toStdString();

    EXPECT_EQ(send({QStringLiteral("[72](%1)").arg(inbox)}), QStringList{QStringLiteral("<BOOL>1")});
    for (const testsupport::MessageBoxRecord& box : boxes.boxes())
      ADD_FAILURE() << "a box: " << box.text.toStdString();
  }

  std::unique_ptr<shelltest::CommandModeWindow> program_;
  QLineEdit editor_;
};

TEST_F(EcfWorkWindowsInProgram, AHiddenProgramShowsNoWindowAndLeavesTheUsersWindowActive) {
  ASSERT_NO_FATAL_FAILURE(start(true));
  ASSERT_NO_FATAL_FAILURE(userWindow());
  WindowWatch watch(program_->get(), &editor_);
  ASSERT_NO_FATAL_FAILURE(clientWork());
  EXPECT_TRUE(watch.shown.isEmpty()) << watch.names().join(", ").toStdString();
  EXPECT_EQ(watch.userDeactivations, 0);
  EXPECT_EQ(QApplication::activeWindow(), &editor_);
  EXPECT_FALSE(program_->window().isVisible());
}

TEST_F(EcfWorkWindowsInProgram, AShownProgramShowsAClientsWorkWithoutActivatingIt) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  ASSERT_NO_FATAL_FAILURE(userWindow());
  WindowWatch watch(program_->get(), &editor_);
  ASSERT_NO_FATAL_FAILURE(clientWork());
  const QStringList names = watch.names();
  for (const char* expected : {"frmProgress", "trovocr3Progress", "dlgSearchMsg", "twainProgress"})
    EXPECT_TRUE(names.contains(QString::fromLatin1(expected))) << names.join(", ").toStdString();
  for (const WindowWatch::Shown& s : watch.shown)
    EXPECT_TRUE(s.withoutActivating) << s.name.toStdString();
  EXPECT_EQ(watch.mainActivations, 0);
}

}  // namespace
