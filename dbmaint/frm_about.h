#pragma once
// The tool's About window: title with the version, product lines and the
// maker's web address, which opens when clicked.

#include <QDialog>
#include <QLabel>

class QPushButton;

namespace dbmaint {

inline const QString kMakerAddress = QStringLiteral("https://www.sortavo.example.com");

// A label that acts as a link: underlined while the pointer is over it,
// opened when the mouse button is released over it.
class HyperlinkLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
 signals:
  void activated();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void setUnderline(bool on);
};

class frmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit frmAbout(QWidget* owner);

  QLabel* Image1 = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblProductInfo = nullptr;
  HyperlinkLabel* lblHyperlink = nullptr;
  QPushButton* cmdOk = nullptr;
};

}  // namespace dbmaint
