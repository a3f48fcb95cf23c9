/*
 * Builds the About window and the link label in it. The label handles hover and release itself and
 * emits activated, which the window connects to opening the label's own text. The constructor
 * places the controls first, in twips, and fills in the resource texts last.
 */
#include "dbmaint/frm_about.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>

#include "dbmaint/sys_operations.h"
#include "dbmaint/tools.h"
#include "dbmaint/twips_geometry.h"
#include "foundations/lanuage.h"

#ifndef DBMAINT_VERSION_MAJOR
// Only the major number is tested above, so a build that sets it must set the other two as well.
// Without them the title shows 0, 0 and 0.
#define DBMAINT_VERSION_MAJOR 0
#define DBMAINT_VERSION_MINOR 0
#define DBMAINT_VERSION_REVISION 0
#endif

namespace dbmaint {

// font() gives a copy, so the change takes effect only through setFont.
void HyperlinkLabel::setUnderline(bool on) {
  QFont f = font();
  f.setUnderline(on);
  setFont(f);
}

void HyperlinkLabel::enterEvent(QEnterEvent* event) {
  setUnderline(true);
  QLabel::enterEvent(event);
}

void HyperlinkLabel::leaveEvent(QEvent* event) {
  setUnderline(false);
  QLabel::leaveEvent(event);
}

// The underline goes even when the pointer is still over the label, and comes back at the next
// enter. The release also arrives here after the pointer was dragged off the label, so the
// position is tested and such a release opens nothing.
void HyperlinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  setUnderline(false);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    event->accept();
    emit activated();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

frmAbout::frmAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
  setObjectName(QStringLiteral("frmAbout"));
  setFixedSize(pxX(4965), pxY(2265));
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  // A twip is 1/1440 inch, so 480 twips are 32 pixels at 96 dpi. The pixmap below takes its size
  // from the label and therefore has to come after this.
  placeTwips(Image1, 240, 240, 480, 480);
  const QIcon icon = QApplication::windowIcon().isNull()
                         ? style()->standardIcon(QStyle::SP_DriveHDIcon)
                         : QApplication::windowIcon();
  Image1->setPixmap(icon.pixmap(Image1->size()));

  lblTitle = new QLabel(this);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  lblTitle->setTextFormat(Qt::PlainText);  // ampersands shown as they are
  QFont bold = lblTitle->font();
  bold.setBold(true);
  lblTitle->setFont(bold);
  placeTwips(lblTitle, 1080, 240, 3735, 255);

  lblProductInfo = new QLabel(this);
  lblProductInfo->setObjectName(QStringLiteral("lblProductInfo"));
  lblProductInfo->setWordWrap(true);
  placeTwips(lblProductInfo, 1080, 600, 3255, 615);

  lblHyperlink = new HyperlinkLabel(kMakerAddress, this);
  lblHyperlink->setObjectName(QStringLiteral("lblHyperlink"));
  QPalette blue = lblHyperlink->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  lblHyperlink->setPalette(blue);
  lblHyperlink->setCursor(Qt::PointingHandCursor);
  lblHyperlink->move(pxX(1080), pxY(1560));
  // Shrinks the label to its text, so the hover and click area does not reach into the empty space
  // beside the address.
  lblHyperlink->adjustSize();
  connect(lblHyperlink, &HyperlinkLabel::activated, this,
          [this] { SysOperations::ShellOpenFile(lblHyperlink->text(), false); });

  cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
  cmdOk->setObjectName(QStringLiteral("cmdOk"));
  placeTwips(cmdOk, 3720, 1680, 1095, 375);
  // As the default button it also answers the Enter key.
  cmdOk->setDefault(true);
  connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);

  setWindowTitle(Tools::LoadResString(56));
  lblTitle->setText(Lanuage::FormatText(
      Tools::LoadResString(53),
      {DBMAINT_VERSION_MAJOR, DBMAINT_VERSION_MINOR, DBMAINT_VERSION_REVISION}));
  lblProductInfo->setText(Tools::LoadResString(54) + "\n\n" + Tools::LoadResString(55));
}

}  // namespace dbmaint
