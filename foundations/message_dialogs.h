#pragma once
// Small shared dialogs: a question with "don't show this message again"
// (dlgAdvMsg), the four-answer colour question (dlgHalftoneMsg) and the wait
// window (frmExViewer). None has a parent: they stay usable while the busy
// state disables the window they are shown over; they centre on that window.

#include <QDialog>
#include <QWidget>
#include <array>
#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;

class dlgAdvMsg : public QDialog {
  Q_OBJECT
 public:
  dlgAdvMsg();
  // Mode 1: only an OK button (cmdNo captioned with text 581, the default);
  // else Yes (default), No and Cancel. Resets every answer: a dialog closed
  // other than by its buttons reads as cancelled.
  void SetMessage(const QString& message, std::int16_t buttonMode, const QString& title);
  // Centres over `owner` and runs modally.
  int ShowModal(const QWidget* owner);

  bool YesClicked = false;
  bool NoClicked = false;
  bool OkClicked = false;
  bool CancelClicked = true;
  bool DontShowAgain = false;

  QLabel* lblMessage = nullptr;
  QCheckBox* cbDontShow = nullptr;
  QPushButton* cmdYes = nullptr;
  QPushButton* cmdNo = nullptr;
  QPushButton* cmdCancel = nullptr;

 private:
  int mode_ = 0;
};

class dlgHalftoneMsg : public QDialog {
  Q_OBJECT
 public:
  dlgHalftoneMsg();
  void SetQuestion(const QString& question);
  int ShowModal(const QWidget* owner);
  // Index of the button pressed last: 0 yes, 1 yes to all, 2 no, 3 no to all.
  std::int16_t Answer() const { return answer_; }

  QLabel* lblQuestion = nullptr;
  std::array<QPushButton*, 4> cmdAnswer{};

  // Only an answer button ends the dialog: no close, no Escape.
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::int16_t answer_ = 0;
};

class frmExViewer : public QWidget {
  Q_OBJECT
 public:
  frmExViewer();
  // Prepares the database-check text; does not show the window.
  void CheckMode(const QWidget* owner);
  // Shows the window over `owner` first, then the external-viewer text.
  void EViewMode(const QWidget* owner);

  QLabel* lblExViewer = nullptr;

 private:
  void prepare(const QString& text, const QWidget* owner);
};
