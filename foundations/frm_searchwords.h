#pragma once
// The caption editor: the open main database's eight field captions in eight
// boxes; OK saves them (and closes, saved or not), Cancel and Escape close.
// Enter moves to the next box; a box takes at most 20 typed characters.

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

class frmSearchwords : public QDialog {
  Q_OBJECT
 public:
  explicit frmSearchwords(QWidget* owner = nullptr);

  // The control arrays hold indexes 0 to 10; 6 to 8 are hidden and unused.
  static constexpr int kCount = 11;
  QLabel* lblWord(int index) const { return lblWord_[index]; }
  QLineEdit* txtWord(int index) const { return txtWord_[index]; }
  QPushButton* OKButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

  // The boxes in their Enter order.
  static constexpr std::array<int, 8> kOrder = {0, 1, 2, 3, 4, 5, 9, 10};

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool SaveSearchDescriptions();
  void onOk();

  std::array<QLabel*, kCount> lblWord_{};
  std::array<QLineEdit*, kCount> txtWord_{};
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};
