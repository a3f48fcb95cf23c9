/*
 * Runs the modal entry of a new folder's name and notes, from building the controls to the
 * accepted or rejected result. Key presses in the controls pass through eventFilter, and those
 * reaching the dialog itself through keyPressEvent; both ask PreviewKey first, which routes Esc to
 * Cancel and Enter in a name box to OK. OK stores through SaveOnOk before it sets m_bOk and hides
 * the dialog. saving_ and m_bOk together block a second OK, and saving_ alone blocks Cancel.
 */
#include "folders/dlg_new_folder.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "foundations/app_help.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/save_on_ok.h"
#include "foundations/user_utilities.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/ui/twips.h"
#include "database/word_list.h"

namespace {

// Rounds position and size separately. At 15 twips per pixel the dialog's 6135 x 3255 becomes 409
// x 217 pixels.
QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(qRound(ui::twipsToPixelsX(left)), qRound(ui::twipsToPixelsY(top)),
               qRound(ui::twipsToPixelsX(width)), qRound(ui::twipsToPixelsY(height)));
}

bool IsEnter(const QKeyEvent* key) {
  return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

}  // namespace

dlgNewFolder::dlgNewFolder(QWidget* owner, bool bAdminMode) : QDialog(owner) {
  setObjectName(QStringLiteral("dlgNewFolder"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::CustomizeWindowHint);
  setModal(true);
  setWindowTitle(QStringLiteral("Nieuwe map"));
  setFixedSize(TwipsRect(0, 0, 6135, 3255).size());

  frame_ = new QGroupBox(QStringLiteral("Eigenschappen"), this);
  frame_->setObjectName(QStringLiteral("Frame"));
  frame_->setGeometry(TwipsRect(120, 120, 5895, 2415));
  QFont bold(QStringLiteral("MS Sans Serif"));
  bold.setPointSizeF(8.25);
  bold.setBold(true);
  frame_->setFont(bold);
  QFont arial(QStringLiteral("Arial"));
  arial.setPointSizeF(8.25);

  // Both boxes get the same place; SetUserMode shows one and hides the other.
  for (int i : {0, 1}) {
    auto* box = new QComboBox(frame_);
    box->setObjectName(QStringLiteral("cmbName(%1)").arg(i));
    box->setEditable(i == 1);
    // Enter confirms the dialog; it must not add the typed name to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setGeometry(TwipsRect(1530, 360, 4155, 315));
    box->setFont(arial);
    box->installEventFilter(this);
    // Only the editable box has a line edit. Typed keys go there first, so it needs the filter as
    // well.
    if (box->lineEdit()) box->lineEdit()->installEventFilter(this);
    cmbName_[i] = box;
  }
  txtNotes_ = new QPlainTextEdit(frame_);
  txtNotes_->setObjectName(QStringLiteral("txtNotes"));
  txtNotes_->setGeometry(TwipsRect(1530, 840, 4155, 1335));
  txtNotes_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtNotes_->setFont(arial);
  txtNotes_->installEventFilter(this);

  lblName_ = new QLabel(QStringLiteral("Naam:"), frame_);
  lblName_->setObjectName(QStringLiteral("lblName"));
  lblName_->setGeometry(TwipsRect(120, 450, 1275, 195));
  lblNotes_ = new QLabel(QStringLiteral("Notities:"), frame_);
  lblNotes_->setObjectName(QStringLiteral("lblNotes"));
  lblNotes_->setGeometry(TwipsRect(120, 960, 1275, 270));
  for (QLabel* l : {lblName_, lblNotes_}) {
    l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    l->setFont(arial);
  }

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("OkButton"));
  ok_->setGeometry(TwipsRect(1710, 2760, 1335, 375));
  cancel_ = new QPushButton(QStringLiteral("Annuleren"), this);
  cancel_->setObjectName(QStringLiteral("CancelButton"));
  cancel_->setGeometry(TwipsRect(3180, 2760, 1335, 375));
  // Enter is handled by the name boxes alone, never by a default button.
  for (QPushButton* b : {ok_, cancel_}) {
    b->setAutoDefault(false);
    b->setDefault(false);
    // With the filter on the buttons, Esc and F1 work while one of them has the focus.
    b->installEventFilter(this);
  }
  connect(ok_, &QPushButton::clicked, this, [this] { OkButton_Click(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { CancelButton_Click(); });

  // Loading.
  SetUserMode(bAdminMode);
  setWindowTitle(Lanuage::GetText(201, QStringLiteral("New Folder")));
  frame_->setTitle(Lanuage::GetText(1197, QStringLiteral("Eigenschappen")));
  cancel_->setText(Lanuage::GetText(1054, QStringLiteral("Cancel")));
  ok_->setText(Lanuage::GetText(203, QStringLiteral("OK")));
  InitForm();
}

void dlgNewFolder::InitForm() {
  lblName_->setText(Lanuage::GetText(106, QStringLiteral("Name:")));
  lblNotes_->setText(Lanuage::GetText(116, QStringLiteral("Notes:")));
}

void dlgNewFolder::SetWords(dao::Database* db) {
  if (db == nullptr || !db->isOpen()) return;
  User::WriteLog(QStringLiteral("Set search words."), true, LOG_INFO);
  // Clearing drops the current name as well, so call this before the user types.
  cmbName_[0]->clear();
  cmbName_[1]->clear();
  try {
    const QStringList words = archive::ReadWords(*db);
    cmbName_[0]->addItems(words);
    cmbName_[1]->addItems(words);
  } catch (const dao::DaoError& e) {
    User::ShowWarning(
        Lanuage::GetText(536, QStringLiteral("An error occured while reading the searchstrings.")),
        QString(), e.number());
    User::WriteLog(QStringLiteral("Error setting search strings. Code: %1").arg(e.number()), true,
                   LOG_ERROR);
  }
  // The free-text box keeps what the user types, not the first word.
  cmbName_[1]->setCurrentIndex(-1);
  // Also reached after a failed read, so this box ends up empty either way.
  cmbName_[1]->clearEditText();
}

void dlgNewFolder::SetUserMode(bool bAdminMode) {
  const int shown = bAdminMode ? 1 : 0;
  // In admin mode box 1 is shown and the text comes from box 0; in user mode the reverse. An empty
  // text is not carried, so the shown box then keeps its own.
  const QString carried = cmbName_[1 - shown]->currentText();
  m_nActiveCombo = shown;
  cmbName_[1 - shown]->hide();
  cmbName_[shown]->show();
  if (!carried.isEmpty()) User::SelectComboText(carried, cmbName_[shown]);
}

QString dlgNewFolder::Name() const { return ActiveCombo()->currentText(); }

QString dlgNewFolder::Notes() const { return txtNotes_->toPlainText(); }

void dlgNewFolder::PrepareForEditing() {
  cancel_->setVisible(true);
  ActiveCombo()->setEnabled(true);
  txtNotes_->setReadOnly(false);
  setTabOrder(ActiveCombo(), txtNotes_);
}

void dlgNewFolder::OkButton_Click() {
  // Not while the first OK stores, nor once it has: an Enter in the name
  // box reaches it twice (the line and then its box).
  if (saving_ || m_bOk) return;
  if (!User::SaveBeforeClosing(this, saving_, SaveOnOk)) return;
  // Set before done(), because the same Enter can call this method again and the check above must
  // then see it.
  m_bOk = true;
  done(QDialog::Accepted);
}

void dlgNewFolder::CancelButton_Click() {
  // Esc and the close box end here too, so neither can hide the dialog while the store runs.
  if (saving_) return;
  m_bOk = false;
  done(QDialog::Rejected);
}

bool dlgNewFolder::PreviewKey(QObject* target, QKeyEvent* key) {
  if (key->key() == Qt::Key_Escape) {
    CancelButton_Click();
    // Consumed even when Cancel was refused; otherwise the key would go on to the focused widget.
    return true;
  }
  if (key->key() == Qt::Key_F1) {
    AppHelp::ShowHelp(this, m_sHelpTopic);
    return true;
  }
  const bool inNameBox = target == cmbName_[0] || target == cmbName_[1] ||
                         (cmbName_[1]->lineEdit() && target == cmbName_[1]->lineEdit());
  if (inNameBox && IsEnter(key)) {
    OkButton_Click();
    // The box sees its Enter too, unless OK could not store and the
    // dialog stays: then the key is spent.
    return !m_bOk;
  }
  // Just Ctrl+A: the mask makes Ctrl+Shift+A and Ctrl+Alt+A fall through.
  if (target == txtNotes_ && key->key() == Qt::Key_A &&
      (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier |
                           Qt::MetaModifier)) == Qt::ControlModifier) {
    txtNotes_->selectAll();
    return true;
  }
  return false;
}

bool dlgNewFolder::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress)
    return PreviewKey(watched, static_cast<QKeyEvent*>(event));
  // Esc must reach the preview rather than a widget's shortcut handling.
  if (event->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Accepting the override makes Qt deliver Esc as an ordinary key press, which then comes back
    // through this filter.
    if (key->key() == Qt::Key_Escape) event->accept();
  }
  return QDialog::eventFilter(watched, event);
}

void dlgNewFolder::keyPressEvent(QKeyEvent* event) {
  if (PreviewKey(this, event)) return;
  // QDialog would answer Enter by clicking its default button, if it had one, so the key stops
  // here.
  if (event->key() == Qt::Key_Escape || IsEnter(event)) return;
  QDialog::keyPressEvent(event);
}

void dlgNewFolder::closeEvent(QCloseEvent* event) {
  // The caller owns the dialog: closing only cancels and hides it.
  if (isVisible()) CancelButton_Click();
  // Ignored so that Qt does not close the window by itself: during a store, Cancel does nothing
  // and the dialog must stay up.
  event->ignore();
}

void dlgNewFolder::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show moves the focus to the name box, and only when the notes are editable; a
  // later show does not.
  if (!m_bActivated && !txtNotes_->isReadOnly()) ActiveCombo()->setFocus();
  m_bActivated = true;
}
