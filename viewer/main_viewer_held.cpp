// A document whose picture file another program holds (a large write, a
// compaction or a check of the archive by another program): the showing
// waits for it once, then says why nothing is shown.

#include <QLabel>
#include <QTimer>

#include "foundations/database_in_use.h"
#include "foundations/held_box_route.h"
#include "foundations/log_writer.h"
#include "platform/dao/lock_wait.h"
#include "viewer/main_viewer.h"
#include "viewer/picture_reads.h"

namespace viewer {

namespace {

// The pane's message keeps this far from the pane's edges.
constexpr int kMessageMargin = 24;

}  // namespace

bool MainViewer::readsHeld() const {
  for (const PictureReads* r = reads_; r; r = r->outer_)
    if (r->held()) return true;
  return false;
}

void MainViewer::noteHeldRead() {
  lastLoadHeld_ = true;
  if (reads_) reads_->noteHeld();
}

qint32 MainViewer::shownDocument() const {
  if (m_bMultiPageView && PageTable.size() > 1) return PageTable[1].nId;
  return m_nShownDocumentId;
}

void MainViewer::showUnavailable(qint32 id) {
  // The notice in the viewer tells the hold: the action shows no box.
  User::ClaimHeldNotice();
  User::WriteLog(QStringLiteral("Document [%1] cannot be shown now: another program holds its "
                                "sub database.")
                     .arg(id),
                 true, LOG_ERROR);
  DeInitViewer();
  ShowViewer(false);
  if (!container_) return;
  if (!lblUnavailable) {
    lblUnavailable = new QLabel(container_);
    lblUnavailable->setObjectName(QStringLiteral("lblUnavailable"));
    lblUnavailable->setAlignment(Qt::AlignCenter);
    lblUnavailable->setWordWrap(true);
  }
  lblUnavailable->setText(QStringLiteral("This document cannot be shown now.") + QLatin1Char(' ') +
                          User::DatabaseInUseText());
  placeUnavailable();
  lblUnavailable->raise();
  lblUnavailable->show();
}

void MainViewer::hideUnavailable() {
  if (lblUnavailable) lblUnavailable->hide();
}

void MainViewer::placeUnavailable() {
  if (!lblUnavailable || !container_) return;
  lblUnavailable->setGeometry(
      container_->rect().adjusted(kMessageMargin, kMessageMargin, -kMessageMargin, -kMessageMargin));
}

void MainViewer::abandonHeldShowing(qint32 id) {
  if (!showingHeld_ || shownDocument() != id) return;
  // Not inside a wait, a command (an export reading into lMain) or a
  // handler of the viewer's own: the timer comes again.
  if (dao::lockWaitActive() || busy() || reads_ != nullptr || inLayout_ || initialising_ ||
      handlersRunning_ > 0) {
    QTimer::singleShot(50, guard_.get(), [this, id] { abandonHeldShowing(id); });
    return;
  }
  showUnavailable(id);
}

}  // namespace viewer
