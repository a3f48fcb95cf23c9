/*
 * Steps through the folders that match the typed text: every text change is passed to search_, and
 * each click on Next asks search_ for the following hit. The hooks connect it to the chooser, one
 * supplying the database and the other showing the hit. Cancel, Esc and the close box all end in
 * cmdCancel_Click, which hides the dialog and schedules its deletion, so an instance is not used
 * again after that.
 */
#include "folders/dlg_search_destination.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundations/app_help.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "platform/dao/dao_error.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"

namespace {

// Converts each value on its own, with separate horizontal and vertical scales, and rounds to
// whole pixels. At 15 twips to the pixel, 6075 by 1455 becomes 405 by 97.
QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(qRound(ui::twipsToPixelsX(left)), qRound(ui::twipsToPixelsY(top)),
               qRound(ui::twipsToPixelsX(width)), qRound(ui::twipsToPixelsY(height)));
}

}  // namespace

// CustomizeWindowHint switches off the default title bar buttons, so only the hints listed beside
// it apply.
dlgSearchDestination::dlgSearchDestination(QWidget* chooser, DestinationSearchHooks hooks)
    : QDialog(chooser, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::CustomizeWindowHint),
      chooser_(chooser),
      hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("dlgSearchDestination"));
  setFixedSize(TwipsRect(0, 0, 6075, 1455).size());
  lblSearchFor = new QLabel(this);
  lblSearchFor->setObjectName(QStringLiteral("lblSearchFor"));
  lblSearchFor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblSearchFor->setGeometry(TwipsRect(120, 255, 1095, 255));
  txtSearchFor = new QLineEdit(this);
  txtSearchFor->setObjectName(QStringLiteral("txtSearchFor"));
  txtSearchFor->setGeometry(TwipsRect(1440, 240, 2895, 375));
  // The buddy makes the label's "&" shortcut move the focus to the text box.
  lblSearchFor->setBuddy(txtSearchFor);
  cmdSearch = new QPushButton(this);
  cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
  cmdSearch->setGeometry(TwipsRect(4560, 240, 1455, 375));
  // As the default button it is clicked by Enter in the text box.
  cmdSearch->setDefault(true);
  cmdCancel = new QPushButton(this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setGeometry(TwipsRect(4560, 720, 1455, 375));
  // Push buttons in a dialog are auto-default unless told otherwise; Cancel would then take over
  // Enter while it has the focus.
  cmdCancel->setAutoDefault(false);

  // Loading.
  txtSearchFor->clear();
  cmdSearch->setText(Lanuage::GetText(442, QStringLiteral("&Next")));
  lblSearchFor->setText(Lanuage::GetText(440, QStringLiteral("&Search for:")));
  cmdCancel->setText(Lanuage::GetText(441, QStringLiteral("Cancel")));
  setWindowTitle(Lanuage::GetText(443, QStringLiteral("Search Destination Folder...")));
  // Done by hand because textChanged is connected only below, so the clear() above does not reach
  // search_.
  search_.setText(QString());

  connect(txtSearchFor, &QLineEdit::textChanged, this,
          [this](const QString& text) { search_.setText(text); });
  connect(cmdSearch, &QPushButton::clicked, this, [this] { FindNextDestinationFolder(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void dlgSearchDestination::FindNextDestinationFolder() {
  // Asked for on every click instead of being kept, so the dialog follows the chooser's current
  // database. Without one, hit stays empty and the closing box appears.
  dao::Database* db = hooks_.database ? hooks_.database() : nullptr;
  std::optional<std::int32_t> hit;
  if (db) {
    try {
      hit = search_.next(*db);
    } catch (const dao::DaoError& e) {
      User::WriteLog(QStringLiteral("%1 (%2)").arg(e.description()).arg(e.number()), true,
                     LOG_ERROR);
      // hit is still empty after an error, so the user gets the same box as at the end of the
      // search, while the reason goes to the log.
      search_.setText(txtSearchFor->text());
    }
  }
  if (!hit) {
    ui::MsgBox(Lanuage::GetText(438, QStringLiteral("Finished searching.")),
               QMessageBox::Information, QMessageBox::Ok,
               Lanuage::GetText(439, QStringLiteral("Search...")), QMessageBox::NoButton, this);
    return;
  }
  // A hit that cannot be shown is passed over.
  if (hooks_.showFolder) hooks_.showFolder(*hit);
}

void dlgSearchDestination::cmdCancel_Click() {
  // The chooser is brought forward only when both windows are on screen; a hidden chooser stays
  // hidden.
  if (isVisible() && chooser_->isVisible()) {
    chooser_->raise();
    hide();
    chooser_->activateWindow();
    chooser_->setFocus();
  }
  // Covers the case where the block above was skipped; on a dialog that is already hidden it does
  // nothing.
  hide();
  // Not a plain delete: this runs inside the dialog's own key, close or click handling, which
  // still uses the object until it returns.
  deleteLater();
}

void dlgSearchDestination::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    AppHelp::ShowHelp(this, QStringLiteral("move.htm"));
    return;
  }
  // Caught before QDialog sees it, whose own Esc handling would hide the dialog without deleting
  // it.
  if (event->key() == Qt::Key_Escape) {
    cmdCancel_Click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void dlgSearchDestination::closeEvent(QCloseEvent* event) {
  // Stops Qt's own closing, so that cmdCancel_Click alone decides how the dialog goes away.
  event->ignore();
  cmdCancel_Click();
}
