/*
 * Collects the properties given to imported files and leaves the decision in m_bOk. The
 * constructor creates the widgets, then captions them and fills the word lists from the open
 * database. eventFilter moves Enter from field to field and ends the dialog on a press of either
 * button. Leaving hides the window without destroying it, so the entered values can still be read.
 */
#include "capture/frm_import.h"

#include "capture/dialog_parts.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "foundations/app_help.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/recordset.h"

using capture::editableCombo;
using capture::text;

frmImport::frmImport(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmImport"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(text(172, "Import files..."));
  auto* outer = new QGridLayout(this);
  Frame0 = new QGroupBox(text(900, "Properties:"), this);
  auto* grid = new QGridLayout(Frame0);
  auto label = [&](int row) {
    auto* l = new QLabel(Frame0);
    grid->addWidget(l, row, 0);
    return l;
  };
  lblName = label(0);
  cmbName = editableCombo(Frame0, QStringLiteral("cmbName"));
  grid->addWidget(cmbName, 0, 1);
  for (int i = 0; i < 5; ++i) {
    lblWord[i] = label(1 + i);
    txtWord[i] = editableCombo(Frame0, QStringLiteral("txtWord%1").arg(i));
    grid->addWidget(txtWord[i], 1 + i, 1);
  }
  lblPostal = label(6);
  txtPostal = new QLineEdit(Frame0);
  txtPostal->setObjectName(QStringLiteral("txtPostal"));
  grid->addWidget(txtPostal, 6, 1);
  lblNotes = label(7);
  txtNotes = new QPlainTextEdit(Frame0);
  txtNotes->setObjectName(QStringLiteral("txtNotes"));
  grid->addWidget(txtNotes, 7, 1);
  txtDate = new QCalendarWidget(Frame0);
  txtDate->setObjectName(QStringLiteral("txtDate"));
  txtDate->setToolTip(QStringLiteral("De datum voor het document"));
  grid->addWidget(txtDate, 6, 2, 2, 1);
  outer->addWidget(Frame0, 0, 0, 1, 3);
  cmdOk = new QPushButton(text(308, "Import"), this);
  cmdOk->setObjectName(QStringLiteral("cmdOk"));
  cmdCancel = new QPushButton(text(202, "Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  for (QPushButton* b : {cmdOk, cmdCancel}) {
    // An auto-default button would be pressed by Enter in a field, which here has to move the
    // focus.
    b->setAutoDefault(false);
    b->installEventFilter(this);
  }
  outer->addWidget(cmdOk, 1, 1);
  outer->addWidget(cmdCancel, 1, 2);
  for (QComboBox* box : txtWord) box->installEventFilter(this);
  cmbName->installEventFilter(this);
  txtPostal->installEventFilter(this);
  txtNotes->installEventFilter(this);

  // Comes after the widgets are made, since both calls write into them.
  SetFieldCaptions(false);
  FillWordCombos();
  txtDate->setSelectedDate(QDate::currentDate());
}

void frmImport::SetFieldCaptions(bool bDefaults) {
  capture::SetFieldCaptions(this, lblName, lblWord, lblPostal, lblNotes, bDefaults);
}

void frmImport::FillWordCombos() {
  // Without an open database the boxes stay empty but can still be typed in.
  if (g_sOpenDatabase.isEmpty() || !g_dbMain.isOpen()) return;
  std::vector<QComboBox*> boxes(txtWord.begin(), txtWord.end());
  boxes.push_back(cmbName);
  capture::FillWordBoxes(boxes);
  // The lists must not choose a name or word by themselves.
  cmbName->setEditText(QString());
  for (QComboBox* box : txtWord) box->setEditText(QString());
}

void frmImport::closeEvent(QCloseEvent* event) {
  // Closing a visible dialog counts as Cancel and merely hides it; once hidden, a close is
  // accepted.
  if (isVisible()) {
    m_bOk = false;
    hide();
    event->ignore();
    return;
  }
  event->accept();
}

void frmImport::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    AppHelp::ShowHelp(this, QStringLiteral("documents.htm"));
    return;
  }
  // Passed on, Esc would make QDialog reject and hide the dialog with m_bOk still holding its
  // earlier value.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

bool frmImport::eventFilter(QObject* watched, QEvent* event) {
  // Acts on the press and swallows it, so the buttons send no clicked signal for the mouse. m_bOk
  // is set before hide(), so it is valid as soon as the dialog is gone.
  if ((watched == cmdOk || watched == cmdCancel) && event->type() == QEvent::MouseButtonPress) {
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return true;
    m_bOk = watched == cmdOk;
    hide();
    return true;
  }
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // Handled before the Enter test below, so Enter starts a new line in the notes.
  if (watched == txtNotes) {
    if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
      txtNotes->selectAll();
      return true;
    }
    return false;
  }
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  if (watched == cmbName) {
    if (txtWord[0]->isVisible()) txtWord[0]->setFocus();
    return true;
  }
  // Word boxes 0 to 3 pass the focus to the next one, and box 4 to the postal code.
  for (int i = 0; i < 5; ++i) {
    if (watched == txtWord[i]) {
      (i < 4 ? static_cast<QWidget*>(txtWord[i + 1]) : txtPostal)->setFocus();
      return true;
    }
  }
  if (watched == txtPostal) {
    txtNotes->setFocus();
    return true;
  }
  return false;
}
