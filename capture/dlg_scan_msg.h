#pragma once
// The question before a scan session: one multipage document or single
// documents. The option starts from SaveMultiPage; OK writes it back.

#include <QDialog>

class QGroupBox;
class QPushButton;
class QRadioButton;

class dlgScanMsg : public QDialog {
  Q_OBJECT
 public:
  explicit dlgScanMsg(QWidget* owner = nullptr);
  bool SaveMultipage() const;
  bool m_bCancel = true;

  QGroupBox* Frame = nullptr;
  QRadioButton* optionSavePages[2] = {nullptr, nullptr};
  QPushButton* cmdOk = nullptr;
  QPushButton* cmdCancel = nullptr;

 protected:
  // The close box and Esc do nothing: only the buttons end the question.
  void closeEvent(QCloseEvent* event) override;
  void reject() override {}
};
