// Boxes nobody can answer take their default answer at once and are reported.

#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

TEST(MsgBoxUnattended, TakesTheDefaultAnswerWithoutShowingABox) {
  struct Case {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton answer;
  };
  const Case cases[] = {
      {QMessageBox::Ok, QMessageBox::NoButton, QMessageBox::Ok},
      {QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No},
      {QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, QMessageBox::Yes},
      {QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton, QMessageBox::No},
      {QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Cancel, QMessageBox::Cancel},
      {QMessageBox::Yes | QMessageBox::No, QMessageBox::Cancel, QMessageBox::Yes},
  };
  QStringList reported;
  bool unattended = true;
  ui::SetUnattendedBoxes([&](const QString& text, QMessageBox::StandardButton answer) {
    if (!unattended) return false;
    reported << QStringLiteral("%1=%2").arg(text).arg(int(answer));
    return true;
  });
  // A box that did show would hang here: nobody closes it.
  bool boxShown = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget()) {
      boxShown = true;
      QApplication::activeModalWidget()->close();
    }
  });
  watch.start(20);
  for (const Case& c : cases) {
    EXPECT_EQ(ui::MsgBox(QStringLiteral("question"), QMessageBox::Question, c.buttons, {},
                         c.defaultButton),
              c.answer);
  }
  EXPECT_FALSE(boxShown);
  ASSERT_EQ(reported.size(), 6);
  EXPECT_EQ(reported[1], QStringLiteral("question=%1").arg(int(QMessageBox::No)));
  watch.stop();

  // Declined (a window came back): the box shows and the user's answer counts.
  unattended = false;
  QTimer::singleShot(50, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(ui::MsgBox(QStringLiteral("shown"), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No),
            QMessageBox::No);
  EXPECT_EQ(reported.size(), 6);
  ui::SetUnattendedBoxes({});
}

// A program that is ending asks nothing: a box takes its cancelling answer
// without showing, and a box already up that is cancelled from outside
// answers the same way, whatever the user would have chosen.
TEST(MsgBoxRefused, TakesTheCancellingAnswer) {
  struct Case {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton answer;
  };
  const Case cases[] = {
      {QMessageBox::Ok, QMessageBox::NoButton, QMessageBox::Ok},
      {QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No},
      {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::Cancel},
      {QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Retry,
       QMessageBox::Abort},
      {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Cancel},
  };
  bool boxShown = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget()) {
      boxShown = true;
      QApplication::activeModalWidget()->close();
    }
  });
  ui::RefuseBoxes(true);
  watch.start(20);
  for (const Case& c : cases) {
    EXPECT_EQ(ui::MsgBox(QStringLiteral("question"), QMessageBox::Question, c.buttons, {},
                         c.defaultButton),
              c.answer);
  }
  watch.stop();
  EXPECT_FALSE(boxShown);
  ui::RefuseBoxes(false);

  // Up when the refusal comes: cancelled from outside, it answers No.
  bool watching = true;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!watching) return;
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      watching = false;
      ui::RefuseBoxes(true);
      box->reject();
    }
  });
  poll.start(10);
  EXPECT_EQ(ui::MsgBox(QStringLiteral("shown"), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No, {}, QMessageBox::Yes),
            QMessageBox::No);
  poll.stop();
  ui::RefuseBoxes(false);
}

TEST(MsgBox, ParentDeletedWhileTheBoxIsUpEndsTheBoxOnce) {
  auto* parent = new QWidget;
  parent->show();
  QTimer::singleShot(50, [parent] { delete parent; });
  // The box goes with its parent; the call comes back as cancelled, and the
  // sanitizer build would report a second free.
  EXPECT_EQ(ui::MsgBox(QStringLiteral("parent goes"), QMessageBox::Information,
                       QMessageBox::Ok, {}, QMessageBox::NoButton, parent),
            QMessageBox::Cancel);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
