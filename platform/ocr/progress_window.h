#pragma once
// The library's progress window: a recognition line (label and bar), a
// document line (label and bar) and a cancel button. It is a top-level
// window of its own, kept in front of the window InitEngine named
// (transient for it) but not its child, so it stays usable while that
// window is disabled. Closing it counts as cancel.

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace trovocr {

class ProgressWindow : public QWidget {
  Q_OBJECT

 public:
  ProgressWindow();

  // owner may be null; the window is kept in front of it when shown.
  void open(QWidget* owner, bool preparing);
  void setTitle(const QString& text);
  void setRecognitionLabel(const QString& text);
  void setDocumentLabel(const QString& text);
  void setCancelText(const QString& text);
  // 0 to 100 of the page being recognised.
  void setRecognitionProgress(int percent);
  // pos of max on the document line; max 0 shows a busy bar.
  void setDocumentProgress(int pos, int max);

 signals:
  void cancelClicked();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* recognitionLabel_;
  QProgressBar* recognitionBar_;
  QLabel* documentLabel_;
  QProgressBar* documentBar_;
  QPushButton* cancel_;
};

}  // namespace trovocr
