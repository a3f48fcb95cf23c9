#pragma once
// The reorganisation's busy window: the phase in the frame caption, a
// looping clip of pages on their way, a warning and Cancel. Modeless;
// Cancel and Escape only hide it, and the running reorganisation ends when
// it finds the window hidden. The clip's temporary file goes with the
// window.

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QMovie;
class QPushButton;

namespace dbmaint {

class frmReorganize : public QDialog {
  Q_OBJECT
 public:
  explicit frmReorganize(QWidget* owner = nullptr);
  ~frmReorganize() override;

  QGroupBox* Frame = nullptr;
  QLabel* Animation = nullptr;
  QLabel* lblInfo = nullptr;
  QPushButton* cmdCancel = nullptr;
  // The temporary copy of the clip.
  QString m_sAviFile;

  void LoadAvi();
  void PlayAvi();
  void StopAvi();
  void PauseAvi();
  QMovie* Movie() const { return movie_; }

 public slots:
  void reject() override;

 private:
  QMovie* movie_ = nullptr;
};

}  // namespace dbmaint
