#pragma once
// The checks' progress window: the current document, its progress, the
// document number and total, the total progress, the elapsed and remaining
// time, a Cancel button and, in the document view, a thumbnail of the page
// just decoded. Modeless; Cancel and Escape only hide it, and the running
// check ends when it finds the window hidden. It has no cancel flag.

#include <QDialog>
#include <QString>
#include <chrono>
#include <cstdint>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace dbmaint {

class frmProgress : public QDialog {
  Q_OBJECT
 public:
  using Clock = std::chrono::steady_clock;

  explicit frmProgress(QWidget* owner = nullptr);

  // Templates of the two labels; callers replace them after loading.
  QString m_sLblProgress1;
  QString m_sLblProgress2;

  QLabel* lblProgress1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QLabel* lblProgress2 = nullptr;
  QProgressBar* ProgressBar2 = nullptr;
  QLabel* lblTimeElapsed = nullptr;
  QLabel* lblTimeLeft = nullptr;
  QPushButton* cmdCancel = nullptr;
  QFrame* Sep1 = nullptr;
  QLabel* lProgress = nullptr;  // the thumbnail
  QTimer* TimedUpdate = nullptr;

  // A new run: its total, the total bar's maximum, with or without the
  // document view, and when it started (a monotonic clock, so midnight
  // does not matter).
  void SetInitial(std::int32_t nTotal, std::int32_t nMax, bool bDocView, Clock::time_point start);
  void SetProgress(std::int32_t nProgress, std::int32_t nNumber, const QString& sName);
  void UpdateTimes();

  // Shows a decoded page fitted into the thumbnail area, re-centred.
  void ShowThumbnail(const QImage& image);
  // The same for a page already fitted into ThumbnailBox (on a worker).
  void ShowFittedThumbnail(const QImage& fitted);
  QSize ThumbnailBox() const;

 public slots:
  void reject() override;

 private:
  void setWidthTwips(double twips);

  Clock::time_point start_{};
  std::int32_t total_ = 0;
  std::int32_t number_ = 0;
  bool wide_ = false;
  QString elapsedTemplate_;
  QString leftTemplate_;
};

}  // namespace dbmaint
