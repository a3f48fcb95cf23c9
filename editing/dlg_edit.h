#pragma once
// The modal dialog in which a document's properties are shown and changed:
// name, five search words, postal code, date, notes and the recognition
// template. The caller makes a fresh dialog per edit, fills it, runs it
// with exec(), reads the boxes when Ok is set and destroys it. OK, Cancel,
// Esc and the close box only hide it. The caller's SaveOnOk writes at OK
// while the dialog is still up, so that a write that cannot be made now
// leaves the dialog open with what the user typed.

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace dao {
class Database;
}

class dlgEdit : public QDialog {
  Q_OBJECT
 public:
  explicit dlgEdit(QWidget* owner = nullptr, bool bAdminMode = true);

  bool Ok = false;
  // Run at OK (and Enter in a name box) before the dialog closes: false
  // keeps it open as it is, Ok unset. It may wait for the archive, the
  // windows painting meanwhile; a second OK, or Cancel, is not taken while
  // it runs. It must not throw.
  std::function<bool()> SaveOnOk;
  // The first activation puts the focus into the notes.
  bool ProtectedScroll = false;
  int m_nActiveCombo = 1;

  // Field captions of the open database and the recognition options'
  // template list without "<Predefined>".
  void InitForm();
  // The template list from given entries (InitForm's second half).
  void SetTemplates(const QStringList& entries);
  // Refills the word boxes and both name boxes from the Words table. Nothing
  // without an open database; a failing read logs, warns with text 536 and
  // keeps the words read so far.
  void SetWords(dao::Database* db);
  // Shows the name box of the mode and carries the hidden box's text into it.
  void SetUserMode(bool bAdminMode);
  // Editable, or read-only: inputs disabled, notes locked but scrollable,
  // Cancel hidden and OK at the right edge of the properties frame.
  void SetEditable(bool editable);
  bool Editable() const { return editable_; }
  // The picker's date; it spans the years 1 to 9999.
  void SetDate(const QDate& date);
  QDate Date() const;
  // The template entry shown for a stored name; TemplatePicked() tells
  // whether the user chose an entry since.
  void SelectTemplate(const QString& name);
  bool TemplatePicked() const { return templatePicked_; }

  QString Name() const;
  QComboBox* cmbName(int index) const { return cmbName_[index]; }
  QComboBox* ActiveCombo() const { return cmbName_[m_nActiveCombo == 0 ? 0 : 1]; }
  QComboBox* txtWord(int index) const { return txtWord_[index]; }
  QLineEdit* txtPostal() const { return txtPostal_; }
  QDateEdit* txtDate() const { return txtDate_; }
  QPlainTextEdit* txtNotes() const { return txtNotes_; }
  QComboBox* cmbTemplates() const { return cmbTemplates_; }
  QGroupBox* Frame(int index) const { return frame_[index]; }
  QLabel* lblName() const { return lblName_; }
  QLabel* lblWord(int index) const { return lblWord_[index]; }
  QLabel* lblTemplate() const { return lblTemplate_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void OkButton_Click();
  void CancelButton_Click();
  bool PreviewKey(QObject* target, QKeyEvent* key);
  void Watch(QComboBox* box);
  int WordIndexOf(QObject* target) const;

  bool editable_ = true;
  bool templatePicked_ = false;
  bool saving_ = false;  // SaveOnOk runs
  std::array<QComboBox*, 2> cmbName_{};
  std::array<QComboBox*, 5> txtWord_{};
  std::array<QLabel*, 5> lblWord_{};
  QLineEdit* txtPostal_ = nullptr;
  QDateEdit* txtDate_ = nullptr;
  QPlainTextEdit* txtNotes_ = nullptr;
  QComboBox* cmbTemplates_ = nullptr;
  std::array<QGroupBox*, 2> frame_{};
  QLabel* lblName_ = nullptr;
  QLabel* lblPostal_ = nullptr;
  QLabel* lblDate_ = nullptr;
  QLabel* lblNotes_ = nullptr;
  QLabel* lblTemplate_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};
