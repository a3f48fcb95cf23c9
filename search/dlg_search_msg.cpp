/*
 * Builds the small window shown during a search and turns its button, its close box and Escape
 * into one request: m_bIsSearching of the search dialog goes false. Nothing here ends the search
 * or hides the window; both stay until the code that runs the search acts on the flag.
 */
#include "search/dlg_search_msg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "foundations/lanuage.h"
#include "search/dlg_search.h"

dlgSearchMsg::dlgSearchMsg(dlgSearch* search, QWidget* owner) : QDialog(owner), search_(search) {
  setObjectName(QStringLiteral("dlgSearchMsg"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(false);
  auto* layout = new QGridLayout(this);
  Animation = new QLabel(this);
  Animation->setObjectName(QStringLiteral("Animation"));
  Animation->setFixedSize(80, 50);
  lblSearchMsg = new QLabel(this);
  lblSearchMsg->setObjectName(QStringLiteral("lblSearchMsg"));
  lblSearchMsg->setWordWrap(true);
  cmdCancel = new QPushButton(this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  layout->addWidget(Animation, 0, 0);
  layout->addWidget(lblSearchMsg, 0, 1);
  layout->addWidget(cmdCancel, 1, 0, 1, 2, Qt::AlignHCenter);
  setWindowTitle(Lanuage::GetText(432, QStringLiteral("Searching...")));
  lblSearchMsg->setText(Lanuage::FormatText(
      Lanuage::GetText(434, QStringLiteral("Performing search. This may take a while."))));
  cmdCancel->setText(Lanuage::GetText(1054, QStringLiteral("Cancel")));
  connect(cmdCancel, &QPushButton::clicked, this, &dlgSearchMsg::cmdCancel_Click);
  if (search_) {
    // The label must be handed over before InitAvi, which opens the clip in animationRef and has
    // nothing to open while that is empty.
    search_->animationRef = Animation;
    search_->InitAvi();
  }
  Animation->setAutoFillBackground(false);  // the window's own colour
}

void dlgSearchMsg::cmdCancel_Click() {
  // search_ is a QPointer, so it reads as null once the dialog is deleted and a late click does
  // nothing.
  if (search_) search_->m_bIsSearching = false;
}

void dlgSearchMsg::closeEvent(QCloseEvent* event) {
  if (isVisible()) {
    // Closing asks the search to stop; the window stays until the search ends.
    event->ignore();
    cmdCancel_Click();
    return;
  }
  // Reached only when the window is already hidden, so a close then goes through normally.
  QDialog::closeEvent(event);
}

void dlgSearchMsg::keyPressEvent(QKeyEvent* event) {
  // Escape would hide the window under the running search.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    cmdCancel_Click();
    return;
  }
  // Other keys keep QDialog's handling.
  QDialog::keyPressEvent(event);
}
