/*
 * Builds the busy window from positions in twips and plays a looping clip in it. The constructor
 * loads the clip and starts it: LoadAvi writes the built-in bytes to a temporary file, and a
 * QMovie plays them from there. If that fails, the Animation label is left disabled, which PlayAvi
 * and StopAvi take as the sign to do nothing.
 */
#include "dbmaint/frm_reorganize.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <algorithm>

#include "dbmaint/file_operations.h"
#include "dbmaint/reorganize_clip.h"
#include "dbmaint/tools.h"
#include "dbmaint/twips_geometry.h"
#include "foundations/private_temp.h"

namespace dbmaint {

frmReorganize::frmReorganize(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setModal(false);
  setFixedSize(pxX(4890), pxY(3360));
  setWindowTitle(Tools::LoadResString(67));
  Frame = new QGroupBox(Tools::LoadResString(68), this);
  Frame->setObjectName("Frame");
  placeTwips(Frame, 120, 120, 4695, 1215);
  Animation = new QLabel(Frame);
  Animation->setObjectName("Animation");
  placeTwips(Animation, 360, 240, 3975, 735);
  lblInfo = new QLabel(Tools::LoadResString(69), this);
  lblInfo->setObjectName("lblInfo");
  lblInfo->setWordWrap(true);
  lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  placeTwips(lblInfo, 240, 1560, 4575, 1095);
  cmdCancel = new QPushButton(QStringLiteral("Annuleren"), this);
  cmdCancel->setObjectName("cmdCancel");
  placeTwips(cmdCancel, 1493, 2880, 1935, 375);
  connect(cmdCancel, &QPushButton::clicked, this, &QWidget::hide);
  LoadAvi();
  PlayAvi();
}

// The movie has no parent and reads from the file, so it is detached and deleted before the file
// is removed; some platforms refuse to remove an open file.
frmReorganize::~frmReorganize() {
  if (movie_) movie_->stop();
  Animation->setMovie(nullptr);
  delete movie_;
  movie_ = nullptr;
  if (!m_sAviFile.isEmpty() && FileOperations::FileExists(m_sAviFile)) QFile::remove(m_sAviFile);
}

void frmReorganize::reject() { hide(); }

void frmReorganize::LoadAvi() {
  if (m_sAviFile.isEmpty() || !FileOperations::FileExists(m_sAviFile)) {
    // The process's own folder: the clip goes when the tool ends, however
    // it ends, or at the next start after a crash.
    m_sAviFile = PrivateTemp::NewFile(QStringLiteral("DT"));
    QFile file(m_sAviFile);
    if (m_sAviFile.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(ReorganizeClip::Bytes()) < 0) {
      // Without the file, the check below fails and the window simply shows no clip.
      file.remove();
    }
  }
  bool opened = false;
  if (FileOperations::FileExists(m_sAviFile)) {
    delete movie_;
    movie_ = new QMovie(m_sAviFile, QByteArray("gif"));
    opened = movie_->isValid();
  }
  if (!opened) {
    Animation->setEnabled(false);
    Animation->hide();
    return;
  }
  Animation->setMovie(movie_);
  // currentImage() has no size until a frame is decoded.
  movie_->jumpToFrame(0);
  const QSize clip = movie_->currentImage().size();
  Animation->resize(clip);
  // Centred below the frame's title, which needs more room at our font than
  // the frame's twips allow for.
  Frame->ensurePolished();
  const QRect room = Frame->contentsRect();
  // A clip taller than the room starts at its top: room 60 and clip 80 give 0, not -10.
  Animation->move((Frame->width() - clip.width()) / 2,
                  room.top() + std::max(0, (room.height() - clip.height()) / 2));
  Animation->setEnabled(true);
}

void frmReorganize::PlayAvi() {
  if (!Animation->isEnabled() || !movie_) return;
  Animation->show();
  movie_->start();
}

// The label stays enabled, so PlayAvi can show the clip again.
void frmReorganize::StopAvi() {
  if (!Animation->isEnabled() || !movie_) return;
  movie_->stop();
  Animation->hide();
}

// isVisible() is also false while the window itself is hidden, so nothing is paused then. PlayAvi
// resumes a paused clip, since QMovie::start() does.
void frmReorganize::PauseAvi() {
  if (Animation->isVisible() && movie_) movie_->setPaused(true);
}

}  // namespace dbmaint
