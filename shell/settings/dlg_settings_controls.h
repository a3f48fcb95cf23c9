#pragma once
// The settings dialog's controls: made and placed on the dialog, and laid out
// for either edition. They know nothing of the dialog's handlers; the dialog
// connects them.

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QWidget;

// Controls, by their names; arrays keep the indexes of the form (FrameTab 1
// to 3, Frame 0 to 6).
struct SettingsControls {
  // Makes every control on `dialog`, placed and named.
  void Create(QWidget* dialog);
  // The reader's one tab and its taller general page.
  void LayOutReaderEdition(QWidget* dialog);
  // The main program's three tabs.
  void LayOutMainEdition(QWidget* dialog);

  QTabBar* TabStrip1 = nullptr;
  std::array<QFrame*, 4> FrameTab{};
  std::array<QGroupBox*, 7> Frame{};
  QPushButton* cmdOk = nullptr;
  QPushButton* cmdCancel = nullptr;
  QPlainTextEdit* txtKeywords = nullptr;
  QPushButton* cbSearchWords = nullptr;
  QPushButton* cbCompress = nullptr;
  QPushButton* cbRepair = nullptr;
  QCheckBox* CheckCompressMail = nullptr;
  QCheckBox* CheckExportText = nullptr;
  std::array<QCheckBox*, 2> CheckPrint{};
  std::array<QCheckBox*, 2> CheckCache{};
  std::array<QLabel*, 2> lblCachePages{};
  std::array<QLineEdit*, 2> txtCachePages{};
  QLabel* lblPrimary = nullptr;
  QComboBox* cmbPrimary = nullptr;
  QLabel* lblSecondary = nullptr;
  QComboBox* cmbSecondary = nullptr;
  QLabel* lblOcrAfterScan = nullptr;
  std::array<QRadioButton*, 3> optionOcrAfterScan{};
  QCheckBox* cbOcrOpenDoc = nullptr;
  std::array<QLabel*, 4> lblInfo{};
  QPushButton* cmdDisplayAdv = nullptr;
  std::array<QCheckBox*, 5> Check{};
  QCheckBox* CheckDBCheck = nullptr;
  QCheckBox* CheckOCRTemplate = nullptr;
  QLabel* lblLogLevel = nullptr;
  std::array<QRadioButton*, 4> optionLogLevel{};
  QPushButton* cmdDefaults = nullptr;
};
