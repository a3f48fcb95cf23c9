#pragma once
// The properties every imported file gets: name, five words, postal code,
// notes and date. Its buttons act on the left button's press; the close
// box hides it with m_bOk False; Esc does nothing.

#include <QDialog>
#include <array>

#include "foundations/field_labels.h"

class QCalendarWidget;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class frmImport : public QDialog {
  Q_OBJECT
 public:
  explicit frmImport(QWidget* owner = nullptr);

  void SetFieldCaptions(bool bDefaults);
  void FillWordCombos();

  bool m_bOk = false;

  QGroupBox* Frame0 = nullptr;
  QLabel* lblName = nullptr;
  std::array<QLabel*, 5> lblWord{};
  QLabel* lblPostal = nullptr;
  QLabel* lblNotes = nullptr;
  QComboBox* cmbName = nullptr;
  std::array<QComboBox*, 5> txtWord{};
  QLineEdit* txtPostal = nullptr;
  QPlainTextEdit* txtNotes = nullptr;
  QCalendarWidget* txtDate = nullptr;
  QPushButton* cmdOk = nullptr;
  QPushButton* cmdCancel = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override {}
};
