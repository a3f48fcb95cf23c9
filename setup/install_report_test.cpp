/*
 * Checks the installer's box for a success in English and a failure in Dutch. Showing the box
 * blocks the caller, so a polling timer is started first. It fires inside the box's own event
 * loop, notes what is shown and clicks OK, which lets the call return.
 */
#include "setup/install_report.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

struct Seen {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool closed = false;
};

// Waits for the box, notes what it shows and closes it with its OK button.
void answerWithOk(Seen& seen) {
  auto* poll = new QTimer;
  // The record is held by reference, so it has to outlive the timer.
  QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Until the box is up the cast gives null, and the next tick tries again.
    if (!box) return;
    seen = {box->windowTitle(), box->text(), box->icon(), true};
    box->button(QMessageBox::Ok)->click();
    poll->deleteLater();
  });
  poll->start(10);
}

TEST(InstallReport, ShowsWhereItWentOrWhatFailedUntilClosed) {
  const struct {
    Setup::InstallOutcome outcome;
    bool dutch;
    const char* text;
    const char* title;
    QMessageBox::Icon icon;
  } cases[] = {
      {Setup::InstallOutcome::Installed, false, "Sortavo is installed in /home/u/Sortavo.",
       "Sortavo Setup", QMessageBox::Information},
      {Setup::InstallOutcome::Failed, true, "De map /x kon niet worden gemaakt.",
       "Sortavo Installatie", QMessageBox::Critical},
  };
  for (const auto& c : cases) {
    Seen seen;
    answerWithOk(seen);
    Setup::ShowInstallReport(c.outcome, QString::fromUtf8(c.text), c.dutch);
    ASSERT_TRUE(seen.closed) << c.text;
    EXPECT_EQ(seen.text, QString::fromUtf8(c.text));
    EXPECT_EQ(seen.title, QLatin1String(c.title));
    EXPECT_EQ(seen.icon, c.icon);
  }
}

}  // namespace
