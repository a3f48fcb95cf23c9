#pragma once
// The About box: one picture, no buttons. Any click or key closes it.

#include <QDialog>

class QLabel;

class frmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit frmAbout(QWidget* owner = nullptr);

  QLabel* Image1 = nullptr;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
