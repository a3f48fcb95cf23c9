#pragma once
// The small modal dialog in which a folder gets its name and notes. The
// caller prepares it, shows it with exec(), reads Name() and Notes() when
// m_bOk is set, and destroys it; a fresh dialog per use starts with m_bOk
// False and empty boxes. OK, Cancel, Esc and the close box only hide it.
// The caller's SaveOnOk writes at OK while the dialog is still up, so that
// a write that cannot be made now leaves the dialog open with what the user
// typed.
//
// The name is typed in one of two stacked boxes: cmbName(1), free text, in
// admin mode, or cmbName(0), list only, in user mode; both offer the open
// database's predefined words.

#include <QDialog>
#include <QString>
#include <array>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace dao {
class Database;
}

class dlgNewFolder : public QDialog {
  Q_OBJECT
 public:
  explicit dlgNewFolder(QWidget* owner = nullptr, bool bAdminMode = true);

  bool m_bOk = false;
  // Run at OK (and Enter in a name box) before the dialog closes: false
  // keeps it open as it is, m_bOk unset. It may wait for the archive, the
  // windows painting meanwhile; a second OK, or Cancel, is not taken while
  // it runs. It must not throw.
  std::function<bool()> SaveOnOk;
  int m_nActiveCombo = 1;
  QString m_sHelpTopic;

  // Labels "Name:" and "Notes:".
  void InitForm();
  // Refills both name boxes from the Words table, in the database's order.
  // Nothing without an open database; a failing read warns with text 536
  // and keeps whatever words were read.
  void SetWords(dao::Database* db);
  // Shows the box of the mode and carries the hidden box's text into it.
  void SetUserMode(bool bAdminMode);

  // The active name box's text and the notes.
  QString Name() const;
  QString Notes() const;

  QComboBox* cmbName(int index) const { return cmbName_[index]; }
  QComboBox* ActiveCombo() const { return cmbName_[m_nActiveCombo == 0 ? 0 : 1]; }
  QPlainTextEdit* txtNotes() const { return txtNotes_; }
  QGroupBox* Frame() const { return frame_; }
  QLabel* lblName() const { return lblName_; }
  QLabel* lblNotes() const { return lblNotes_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

  // The caller's preparation for creating a folder: Cancel shown, the name
  // box enabled, the notes editable, tab order name then notes.
  void PrepareForEditing();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void OkButton_Click();
  void CancelButton_Click();
  // Key preview: true when the key was handled and must go no further.
  bool PreviewKey(QObject* target, QKeyEvent* key);

  bool m_bActivated = false;
  bool saving_ = false;  // SaveOnOk runs
  std::array<QComboBox*, 2> cmbName_{};
  QPlainTextEdit* txtNotes_ = nullptr;
  QGroupBox* frame_ = nullptr;
  QLabel* lblName_ = nullptr;
  QLabel* lblNotes_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};
