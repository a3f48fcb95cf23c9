/*
 * A fixed-size white tool window filled by one bitmap from the program's resources; releasing a
 * mouse button or pressing a key accepts the dialog, which closes it.
 */
#include "shell/frm_about.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <cmath>

#include "foundations/resource_pictures.h"
#include "platform/ui/twips.h"

frmAbout::frmAbout(QWidget* owner) : QDialog(owner, Qt::Tool | Qt::WindowTitleHint |
                                                        Qt::WindowCloseButtonHint |
                                                        Qt::CustomizeWindowHint) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("Informatie"));
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);
  // At 15 twips to the pixel this is 400 by 300 pixels. Because the size is fixed, the picture's
  // geometry can be set once below, without any resize handling.
  setFixedSize(int(std::lround(ui::twipsToPixelsX(6000))),
               int(std::lround(ui::twipsToPixelsY(4500))));
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, width(), height());
  Image1->setScaledContents(true);
  if (Image1->pixmap().isNull()) Resource::LoadResBitmap(Image1, 25019);
}

void frmAbout::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  accept();
}

void frmAbout::keyPressEvent(QKeyEvent* event) {
  event->accept();
  accept();
}
