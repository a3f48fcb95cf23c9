/*
 * Builds two question dialogs and a wait window in code, with positions in design twips and
 * captions from the language texts. A question is filled first and then run by ShowModal, which
 * takes the default answer at once when the program runs unattended, and otherwise places the
 * dialog over its owner and waits. The answer is read from the dialog's own fields or Answer(),
 * not from the return value. The wait window runs no modal loop; one shared helper fills it,
 * places it and lets it paint.
 */
#include "platform/ui/message_box.h"
#include "foundations/message_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <cmath>

#include "foundations/lanuage.h"
#include "foundations/window_placement.h"
#include "platform/ui/twips.h"

namespace {

// A control placed in design twips.
void place(QWidget* w, double left, double top, double width, double height) {
  // Each value is rounded on its own. At 96 dpi a pixel is 15 twips, so a button of 1215 by 375
  // becomes 81 by 25 pixels.
  w->setGeometry(
      int(std::lround(ui::twipsToPixelsX(left))), int(std::lround(ui::twipsToPixelsY(top))),
      int(std::lround(ui::twipsToPixelsX(width))), int(std::lround(ui::twipsToPixelsY(height))));
}

// Locks the window at the given size by setting its minimum and maximum to it. A later change of
// size has to lift both limits first, as prepare does.
void fixSize(QWidget* w, double width, double height) {
  ui::SetOuterSizeTwips(w, width, height);
  w->setFixedSize(w->size());
}

// CustomizeWindowHint drops the default title bar buttons, so only those named here remain.
constexpr Qt::WindowFlags kFixedDialog =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

}  // namespace

// --- dlgAdvMsg ---------------------------------------------------------------

dlgAdvMsg::dlgAdvMsg() : QDialog(nullptr, kFixedDialog) {
  setObjectName(QStringLiteral("dlgAdvMsg"));
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("Image1"));
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  place(icon, 195, 240, 480, 480);
  lblMessage = new QLabel(this);
  lblMessage->setObjectName(QStringLiteral("lblMessage"));
  lblMessage->setWordWrap(true);
  lblMessage->setTextFormat(Qt::PlainText);
  lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  place(lblMessage, 840, 120, 5295, 1095);
  cbDontShow =
      new QCheckBox(Lanuage::GetText(585, QStringLiteral("&Don't show this message again.")), this);
  cbDontShow->setObjectName(QStringLiteral("cbDontShow"));
  place(cbDontShow, 840, 1200, 3375, 255);
  cmdYes = new QPushButton(Lanuage::GetText(582, QStringLiteral("&Yes")), this);
  cmdYes->setObjectName(QStringLiteral("cmdYes"));
  place(cmdYes, 1320, 1680, 1215, 375);
  cmdNo = new QPushButton(Lanuage::GetText(583, QStringLiteral("&No")), this);
  cmdNo->setObjectName(QStringLiteral("cmdNo"));
  place(cmdNo, 2640, 1680, 1215, 375);
  cmdCancel = new QPushButton(Lanuage::GetText(584, QStringLiteral("&Cancel")), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  place(cmdCancel, 3960, 1680, 1215, 375);
  fixSize(this, 6510, 2085);

  // The buttons hide the dialog instead of calling accept or reject. Hiding ends exec, which then
  // returns 0 for each of them, so callers must look at the flags.
  connect(cmdYes, &QPushButton::clicked, this, [this] {
    YesClicked = true;
    NoClicked = CancelClicked = false;
    DontShowAgain = cbDontShow->isChecked();
    hide();
  });
  connect(cmdNo, &QPushButton::clicked, this, [this] {
    // This button has two roles. In mode 1 it is the OK button and sets OkClicked; NoClicked then
    // keeps the false that SetMessage gave it.
    YesClicked = false;
    (mode_ == 1 ? OkClicked : NoClicked) = true;
    CancelClicked = false;
    DontShowAgain = cbDontShow->isChecked();
    hide();
  });
  connect(cmdCancel, &QPushButton::clicked, this, [this] {
    YesClicked = NoClicked = false;
    CancelClicked = true;
    // A tick in the check box does not count when the question is cancelled.
    DontShowAgain = false;
    hide();
  });
  // Puts the dialog into the three-button state; it touches the label, the check box and the
  // buttons, so it has to come after they are built.
  SetMessage(QString(), 0, ui::ApplicationTitle());
}

void dlgAdvMsg::SetMessage(const QString& message, std::int16_t buttonMode, const QString& title) {
  // Kept because the handler of cmdNo and ShowModal both depend on it later.
  mode_ = buttonMode;
  const bool okOnly = buttonMode == 1;
  cmdYes->setHidden(okOnly);
  cmdCancel->setHidden(okOnly);
  cmdYes->setDefault(!okOnly);
  cmdNo->setDefault(okOnly);
  cmdNo->setText(okOnly ? Lanuage::GetText(581, QStringLiteral("&OK"))
                        : Lanuage::GetText(583, QStringLiteral("&No")));
  setWindowTitle(title);
  lblMessage->setText(message);
  // Closing from the title bar or with Escape runs none of the button handlers, so these starting
  // values are then the answer. A dialog that is used again needs a new SetMessage, or the
  // previous answer would still stand after such a close.
  YesClicked = NoClicked = OkClicked = false;
  CancelClicked = true;
  cbDontShow->setChecked(false);
  DontShowAgain = false;
}

int dlgAdvMsg::ShowModal(const QWidget* owner) {
  // A hidden command-mode program has nobody to answer: the default button
  // (Yes, or OK alone) counts, as for a box.
  if (ui::AnsweredUnattended(lblMessage->text(), mode_ == 1 ? QMessageBox::Ok : QMessageBox::Yes)) {
    (mode_ == 1 ? cmdNo : cmdYes)->click();
    // The click ran the button's own handler, so the flags read as after a real press; the
    // returned number says nothing about the answer.
    return result();
  }
  ui::SetOwner(this, owner);
  ui::CentreOver(this, owner);
  return exec();
}

// --- dlgHalftoneMsg ------------------------------------------------------------

dlgHalftoneMsg::dlgHalftoneMsg()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("dlgHalftoneMsg"));
  setWindowTitle(Lanuage::GetText(1142, QStringLiteral("Color conversion...")));
  lblQuestion = new QLabel(this);
  lblQuestion->setObjectName(QStringLiteral("lblQuestion"));
  lblQuestion->setWordWrap(true);
  lblQuestion->setTextFormat(Qt::PlainText);
  lblQuestion->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  place(lblQuestion, 120, 120, 5055, 1095);
  // The order of the rows is the meaning of Answer(), so rows must not be rearranged. The left
  // edges are 1320 twips apart: a button of 1215 and a gap of 105.
  const struct {
    int number;
    const char* text;
    double left;
  } buttons[] = {{582, "&Ja", 120},
                 {1143, "Ja op Alles", 1440},
                 {583, "&Nee", 2760},
                 {1144, "Nee op Alles", 4080}};
  for (int i = 0; i < 4; ++i) {
    auto* b = new QPushButton(
        Lanuage::GetText(buttons[i].number, QString::fromUtf8(buttons[i].text)), this);
    b->setObjectName(QStringLiteral("cmdAnswer%1").arg(i));
    place(b, buttons[i].left, 1560, 1215, 375);
    // The index is captured by value, as the loop variable is gone when a button is pressed. The
    // No buttons end with Accepted as well, so only Answer() tells them apart. done() is called
    // directly because reject() is empty here.
    connect(b, &QPushButton::clicked, this, [this, i] {
      answer_ = std::int16_t(i);
      done(QDialog::Accepted);
    });
    cmdAnswer[i] = b;
  }
  cmdAnswer[0]->setDefault(true);
  fixSize(this, 5415, 2055);
}

void dlgHalftoneMsg::SetQuestion(const QString& question) { lblQuestion->setText(question); }

int dlgHalftoneMsg::ShowModal(const QWidget* owner) {
  if (ui::AnsweredUnattended(lblQuestion->text(), QMessageBox::Yes)) {
    // Must be set here, since answer_ may still hold the press of an earlier run.
    answer_ = 0;  // the default button's answer
    return QDialog::Accepted;
  }
  ui::SetOwner(this, owner);
  ui::CentreOver(this, owner);
  // Enter presses the focused button in a dialog, and after an earlier run that could be another
  // one than Yes.
  cmdAnswer[0]->setFocus();
  return exec();
}

// QDialog would close by way of reject(); refusing the event here and leaving reject() empty
// closes both ways out, so the dialog waits for an answer.
void dlgHalftoneMsg::closeEvent(QCloseEvent* event) { event->ignore(); }

// --- frmExViewer ---------------------------------------------------------------

frmExViewer::frmExViewer() : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmExViewer"));
  // Closing this window must not end the application, even if it is the last one visible.
  setAttribute(Qt::WA_QuitOnClose, false);
  setCursor(Qt::WaitCursor);
  lblExViewer = new QLabel(this);
  lblExViewer->setObjectName(QStringLiteral("lblExViewer"));
  lblExViewer->setAlignment(Qt::AlignCenter);
  lblExViewer->setWordWrap(true);
  lblExViewer->setTextFormat(Qt::PlainText);
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(8.25);
  font.setBold(true);
  lblExViewer->setFont(font);
  place(lblExViewer, 120, 240, 3855, 735);
  fixSize(this, 3975, 1260);
}

void frmExViewer::prepare(const QString& text, const QWidget* owner) {
  setCursor(Qt::WaitCursor);
  lblExViewer->setText(text);
  // The earlier fixSize pinned both limits to the old size; they are opened so that the new height
  // can take effect.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  fixSize(this, 3975, 1215);
  ui::SetOwner(this, owner);
  ui::CentreOver(this, owner);
  // Lets the window paint its text before the caller goes on with work that may block the event
  // loop. Other waiting events, such as timers, run here too.
  QCoreApplication::processEvents();
}

void frmExViewer::CheckMode(const QWidget* owner) {
  prepare(Lanuage::GetText(
              1189, QStringLiteral("De database wordt gecontroleerd en eventueel geconverteerd. "
                                   "Een ogenblik geduld a.u.b...")),
          owner);
}

void frmExViewer::EViewMode(const QWidget* owner) {
  // Shown before prepare, whose event processing then paints a window that is already visible.
  show();
  prepare(
      Lanuage::GetText(
          971, QStringLiteral("Document is opened in external viewer. Close this viewer in order "
                              "to continue with the program Sortavo.")),
      owner);
}
